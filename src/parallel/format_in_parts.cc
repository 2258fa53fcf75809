#include "parallel/format_in_parts.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/output_guard.h"
#include "parallel/stretch_record.h"
#include "platform/in_memory.h"
#include "platform/worker_thread.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::uint64_t kNoCtrlZ = std::numeric_limits<std::uint64_t>::max();

// The module's bytes from `at` to the end of the file.
std::string ReadFrom(const FileAtOffsets& module, std::uint64_t at) {
  constexpr std::size_t kStep = 64 * 1024;
  std::string bytes;
  for (;;) {
    const std::size_t before = bytes.size();
    bytes.resize(before + kStep);
    const std::size_t got = module.ReadAt(at + before, bytes.data() + before, kStep);
    bytes.resize(before + got);
    if (got < kStep) return bytes;
  }
}

// The bytes of a part beyond its nominal size that a worker reads: a line
// and then some. A part larger than that (a line padded with NUL bytes) is
// formatted in its turn, read as it goes.
constexpr std::size_t kPartSlack = 256 * 1024;

// A part's byte range read as a file, for a part formatted in its turn.
class RangeInput : public InputFile {
 public:
  RangeInput(const FileAtOffsets& module, std::uint64_t begin, std::uint64_t end)
      : module_(module), at_(begin), end_(end) {}
  long Read(char* buffer, std::size_t size) override {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
    const std::size_t got = module_.ReadAt(at_, buffer, n);
    at_ += got;
    if (got < n) at_ = end_;  // the file is shorter now: that is its end
    return static_cast<long>(got);
  }

 private:
  const FileAtOffsets& module_;
  std::uint64_t at_;
  std::uint64_t end_;
};

// Takes what the loop writes and keeps none of it.
class NoOutput : public LineSink {
 public:
  void WriteLine(std::string_view) override {}
  void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override {}
};

// The output guard on the lines the loop writes for a part, against a
// second reading of the part: each source line the loop reads is matched
// with the next line of the second reading, as the writing thread does
// with its own reading of the module.
class SecondReadingGuard {
 public:
  SecondReadingGuard(InputFile& again, LineEnds ends) : reader_(again, nullptr) {
    reader_.AssumeLineEnds(ends);
    reader_.Start();
  }

  void NextSourceLine() {
    ++lines_;
    if (guard_.faultLine() != 0) return;
    guard_.EndOfSourceLine();  // before the reader lets its last line go
    std::string_view line;
    bool found = false;
    try {
      found = !reader_.AtEnd() && reader_.ReadLine(line) == ReadStatus::Ok;
    } catch (const RuntimeError&) {
      found = false;
    }
    if (found) {
      guard_.SourceLine(line);
    } else {
      guard_.SourceLineLost();
    }
  }

  void Check(std::string_view line) { guard_.WriteLine(line); }

  // After the part's last line: the first faulty line of the part, 0 for
  // none. Lines of the second reading left over are a fault too.
  std::size_t FaultLine() {
    if (guard_.Finish() && !reader_.AtEnd()) return lines_ + 1;
    return guard_.faultLine();
  }

  std::size_t lines() const { return lines_; }

 private:
  LineReader reader_;
  NoOutput none_;
  OutputGuard guard_{none_, OutputGuard::SourceBytes::KeptByCaller};
  std::size_t lines_ = 0;
};

// A part's output grew past the cap.
struct PartTooLarge {};

// Everything about one part of the module, from its reading to its output.
struct Part {
  enum class State { Reading, Predicted, Formatting, Done };

  void Reset(std::uint64_t partIndex) {
    index = partIndex;
    state = State::Reading;
    start = end = PartStart{};
    pastEnd = tooLarge = endsModule = predicted = levelKnown = formatted = false;
    ctrlZ = kNoCtrlZ;
    readError = error = nullptr;
    bytes.clear();
    again.clear();
    changes.clear();
    level = usedLevel = endLevel = 0;
    out.clear();
    words.clear();
    lines = faultLine = 0;
  }

  std::uint64_t index = 0;
  State state = State::Done;
  PartStart start, end;
  bool pastEnd = false;     // the module ended before the part
  bool tooLarge = false;    // not read: formatted in its turn
  bool endsModule = false;  // the module ends with the part
  std::uint64_t ctrlZ = kNoCtrlZ;  // where the Ctrl-Z among the bytes read stands in the module
  std::exception_ptr readError;
  std::string bytes;  // the part as read
  std::string again;  // and read a second time, for the guard
  bool predicted = false;  // `changes` holds the part's level changes
  std::vector<std::int16_t> changes;
  bool levelKnown = false;  // `level` is the level before the part, as the parts before it give it
  std::int16_t level = 0;
  bool formatted = false;  // formatted at usedLevel, whole or up to `error`
  std::int16_t usedLevel = 0;
  std::int16_t endLevel = 0;
  std::exception_ptr error;
  std::string out;  // the lines with their line ends
  std::vector<std::uint16_t> words;
  std::size_t lines = 0;
  std::size_t faultLine = 0;  // in the part, from 1
};

// The loop's output for a part, kept in the part and checked as it comes.
class PartRecorder : public LineSink, public Speaker {
 public:
  PartRecorder(Part& part, LineEnds ends, std::size_t cap)
      : part_(part),
        again_(part.again),
        guard_(again_, ends),
        lineEnd_(ends == LineEnds::Lf ? "\n" : "\r\n"),
        cap_(cap) {}

  void SourceLine(std::string_view) override { guard_.NextSourceLine(); }
  void WriteLine(std::string_view text) override { Put(0, text, 0, {}); }
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                    std::string_view comment) override {
    Put(before, code, after, comment);
  }
  void Queue(int hertz, int ticks) override { AppendRecord(part_.words, StretchRecord::Tone(hertz, ticks)); }
  void Silence() override { AppendRecord(part_.words, StretchRecord::Silence()); }

  SecondReadingGuard& guard() { return guard_; }

 private:
  void Put(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) {
    std::string& out = part_.out;
    const std::size_t size = before + code.size() + after + comment.size();
    const std::size_t at = out.size();
    if (at + size > cap_) throw PartTooLarge{};
    out.append(before, ' ');
    out.append(code);
    out.append(after, ' ');
    out.append(comment);
    out.append(lineEnd_);
    AppendRecord(part_.words, StretchRecord::Line(size));
    guard_.Check(std::string_view(out).substr(at, size));
  }

  Part& part_;
  BytesInput again_;
  SecondReadingGuard guard_;
  std::string_view lineEnd_;
  std::size_t cap_;
};

// The loop's output for a part formatted in its turn: checked, and passed
// on to the output.
class CheckedSink : public LineSink {
 public:
  CheckedSink(LineSink& next, SecondReadingGuard& guard) : next_(next), guard_(guard) {}
  void SourceLine(std::string_view line) override {
    guard_.NextSourceLine();
    next_.SourceLine(line);
  }
  void WriteLine(std::string_view text) override {
    guard_.Check(text);
    next_.WriteLine(text);
  }

 private:
  LineSink& next_;
  SecondReadingGuard& guard_;
};

class PartsFormatter {
 public:
  PartsFormatter(const FileAtOffsets& module, LineEnds lineEnds, WriteBehind& behind, const FormatSettings& settings,
                 const BreakTrap& breakTrap, const PartsPlan& plan)
      : module_(module),
        lineEnds_(lineEnds),
        behind_(behind),
        settings_(settings),
        breakTrap_(breakTrap),
        partSize_(std::max<std::size_t>(plan.partSize, 2)),
        outputCap_(plan.outputCap),
        parts_(std::max<std::size_t>(plan.inFlight, 1)) {
    for (auto& part : parts_) part = std::make_unique<Part>();
    try {
      for (std::size_t i = 0; i < plan.workers; ++i) threads_.push_back(std::make_unique<WorkerThread>([this] { Work(); }));
    } catch (const std::system_error&) {
      // Fewer threads than planned, or none (then the module goes in turn).
    }
  }
  PartsFormatter(const PartsFormatter&) = delete;
  PartsFormatter& operator=(const PartsFormatter&) = delete;
  ~PartsFormatter() { Stop(); }

  GuardedEnd Run() {
    GuardedEnd result;
    if (threads_.empty()) {
      // No thread to be had: the module is one part, formatted in turn.
      std::int16_t level = 0;
      std::size_t lines = 0;
      std::uint64_t ctrlZ = kNoCtrlZ;
      result.end =
          FormatInTurn(0, std::numeric_limits<std::uint64_t>::max(), true, level, lines, result.faultLine, ctrlZ);
      WriteTail(ctrlZ, lines, result);
      return result;
    }
    std::int16_t level = 0;       // the level before part k
    std::size_t linesBefore = 0;  // the source lines before part k
    std::uint64_t previousEnd = 0;  // where part k - 1 ended
    std::uint64_t ctrlZ = kNoCtrlZ;  // where the Ctrl-Z that ends the module stands
    for (std::uint64_t k = 0;; ++k) {
      if (breakTrap_.Pending()) {
        result.end = LoopEnd::Break;
        break;
      }
      Part* part = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Part k is always claimed: no part before it ended the module.
        done_.wait(lock, [&] { return k < nextClaim_ && Slot(k).index == k && Slot(k).state == Part::State::Done; });
        part = &Slot(k);
      }
      if (part->readError) std::rethrow_exception(part->readError);
      // A part begins where the one before it ended, unless the module was
      // changed on disk between the two looks at that place: then lines
      // could be lost or doubled, which the guard counts as a fault.
      if (k != 0 && (part->pastEnd || part->start.at != previousEnd)) {
        if (result.faultLine == 0) result.faultLine = linesBefore + 1;
        break;
      }
      previousEnd = part->end.at;
      std::size_t lines = 0;
      std::size_t faultLine = 0;
      if (part->formatted && part->usedLevel == level) {
        behind_.Append(part->out, part->words);
        if (part->error) std::rethrow_exception(part->error);
        lines = part->lines;
        faultLine = part->faultLine;
        level = part->endLevel;
        ctrlZ = part->ctrlZ;
      } else {
        // Formatted in its turn, at the level the parts before it give.
        if (FormatInTurn(part->start.at, part->end.at, part->endsModule, level, lines, faultLine, ctrlZ) ==
            LoopEnd::Break) {
          result.end = LoopEnd::Break;
          break;
        }
      }
      if (result.faultLine == 0 && faultLine != 0) result.faultLine = linesBefore + faultLine;
      linesBefore += lines;
      // A part too large to be read ahead may hold the Ctrl-Z that ends the
      // module; its reading in turn finds it.
      const bool last = part->endsModule || ctrlZ != kNoCtrlZ;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        consumed_ = k + 1;
        Settle(k + 1, level);
      }
      work_.notify_all();
      if (last) {
        // A Ctrl-Z right at the part's end is no byte of it.
        if (ctrlZ == kNoCtrlZ && part->end.moduleEnds) {
          char c = 0;
          if (module_.ReadAt(part->end.at, &c, 1) == 1 && c == kCtrlZ) ctrlZ = part->end.at;
        }
        break;
      }
    }
    Stop();
    if (result.end == LoopEnd::Finished) WriteTail(ctrlZ, linesBefore, result);
    return result;
  }

 private:
  Part& Slot(std::uint64_t k) { return *parts_[k % parts_.size()]; }

  // After the module's last line, when a Ctrl-Z at `ctrlZ` ended it: the
  // bytes from there to the end of the file go out as they are, unless they
  // are only Ctrl-Z and NUL padding, once a second reading of them agrees;
  // otherwise that is a fault at the line after the last of the `lines`.
  void WriteTail(std::uint64_t ctrlZ, std::size_t lines, GuardedEnd& result) {
    if (ctrlZ == kNoCtrlZ || result.faultLine != 0) return;
    const std::string tail = ReadFrom(module_, ctrlZ);
    if (IsPadding(tail)) return;
    if (ReadFrom(module_, ctrlZ) != tail) {
      result.faultLine = lines + 1;
      return;
    }
    if (breakTrap_.Pending()) {
      result.end = LoopEnd::Break;
      return;
    }
    behind_.sink().WriteTail(tail);
  }

  // Formats the bytes [begin, end) of the module, read as they go, straight
  // into the output, from `level` on (where it leaves the level after),
  // checked against a second reading of them; `lines` is the number of
  // lines read, `faultLine` the first wrong one among them, 0 for none,
  // and `ctrlZ` where a Ctrl-Z among them ended the module, kNoCtrlZ for none.
  LoopEnd FormatInTurn(std::uint64_t begin, std::uint64_t end, bool endsModule, std::int16_t& level,
                       std::size_t& lines, std::size_t& faultLine, std::uint64_t& ctrlZ) {
    RangeInput input(module_, begin, end);
    RangeInput again(module_, begin, end);
    LineReader reader(input, nullptr);
    reader.AssumeLineEnds(lineEnds_);
    SecondReadingGuard guard(again, lineEnds_);
    CheckedSink sink(behind_.sink(), guard);
    ModulePart place;
    place.level = level;
    place.endsModule = endsModule;
    reader.Start();
    const LoopEnd loopEnd = FormatLines(reader, sink, settings_, behind_.speaker(), breakTrap_, place);
    level = place.level;
    lines = guard.lines();
    faultLine = loopEnd == LoopEnd::Finished ? guard.FaultLine() : 0;
    ctrlZ = reader.EndedAtCtrlZ() ? begin + reader.CtrlZOffset() : kNoCtrlZ;
    return loopEnd;
  }

  void Stop() noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_) thread->Join();
    threads_.clear();
  }

  // A worker: claims the next part, reads it, follows its nesting, waits
  // for the level before it, formats it.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stopping_ || (nextClaim_ < claimEnd_ && nextClaim_ < consumed_ + parts_.size()); });
      if (stopping_) return;
      const std::uint64_t k = nextClaim_++;
      Part& part = Slot(k);
      part.Reset(k);
      Advance();
      lock.unlock();
      Read(part);
      Predict(part);
      lock.lock();
      if (part.pastEnd) {
        claimEnd_ = std::min(claimEnd_, k);
      } else if (part.endsModule) {
        claimEnd_ = std::min(claimEnd_, k + 1);
      }
      part.state = Part::State::Predicted;
      Advance();
      work_.notify_all();
      const bool skip = part.pastEnd || part.tooLarge || part.readError;
      if (!skip) {
        work_.wait(lock, [&] { return stopping_ || part.levelKnown; });
        if (stopping_) return;
        part.usedLevel = part.level;
        part.state = Part::State::Formatting;
        lock.unlock();
        Format(part);
        lock.lock();
      }
      part.state = Part::State::Done;
      done_.notify_all();
    }
  }

  void Read(Part& part) {
    try {
      const std::uint64_t nominal = part.index * partSize_;
      part.start = part.index == 0 ? PartStart{} : NextPartStart(module_, nominal, lineEnds_);
      if (part.index != 0 && part.start.moduleEnds) {
        part.pastEnd = true;
        return;
      }
      part.end = NextPartStart(module_, nominal + partSize_, lineEnds_);
      const std::uint64_t size = part.end.at - part.start.at;
      if (size > partSize_ + kPartSlack) {
        part.tooLarge = true;
        part.endsModule = part.end.moduleEnds;
        return;
      }
      part.bytes.resize(static_cast<std::size_t>(size));
      const std::size_t got = module_.ReadAt(part.start.at, part.bytes.data(), part.bytes.size());
      if (got < size) {
        if (!part.end.moduleEnds) {
          // The file is shorter than it was: the part is read as it goes.
          part.tooLarge = true;
          return;
        }
        // The last part, whose end was looked for past the end of the file.
        part.bytes.resize(got);
        part.end.at = part.start.at + got;
      }
      // A second reading that comes out shorter is a fault the guard finds.
      part.again.resize(part.bytes.size());
      part.again.resize(module_.ReadAt(part.start.at, part.again.data(), part.again.size()));
      const std::size_t ctrlZ = part.bytes.find(kCtrlZ);
      if (ctrlZ != std::string::npos) part.ctrlZ = part.start.at + ctrlZ;
      part.endsModule = part.end.moduleEnds || ctrlZ != std::string::npos;
    } catch (...) {
      part.readError = std::current_exception();
    }
  }

  // Follows the part's nesting from level 0, noting each change.
  void Predict(Part& part) {
    if (part.pastEnd || part.tooLarge || part.readError) return;
    try {
      BytesInput input(part.bytes);
      LineReader reader(input, nullptr);
      reader.AssumeLineEnds(lineEnds_);
      reader.Start();
      NoOutput none;
      SilentSpeaker silent;
      NoBreakTrap noBreak;
      ModulePart place;
      place.levelChanges = &part.changes;
      // Only the nesting counts: no blanks are laid out.
      const FormatSettings flat{0, 0};
      FormatLines(reader, none, flat, silent, noBreak, place);
      part.predicted = true;
    } catch (...) {
      part.predicted = false;  // its level after is known once it is formatted
    }
  }

  void Format(Part& part) {
    try {
      BytesInput input(part.bytes);
      LineReader reader(input, nullptr);
      reader.AssumeLineEnds(lineEnds_);
      PartRecorder recorder(part, lineEnds_, outputCap_);
      NoBreakTrap noBreak;
      ModulePart place;
      place.level = part.usedLevel;
      place.endsModule = part.endsModule;
      reader.Start();
      try {
        FormatLines(reader, recorder, settings_, recorder, noBreak, place);
        part.faultLine = recorder.guard().FaultLine();
      } catch (const RuntimeError&) {
        part.error = std::current_exception();
      }
      part.lines = recorder.guard().lines();
      part.endLevel = place.level;
      part.formatted = true;
    } catch (const PartTooLarge&) {
      part.formatted = false;
    } catch (...) {
      part.formatted = false;  // out of memory: formatted in its turn
    }
    if (!part.formatted) {
      std::string().swap(part.out);  // give the room back
      part.words.clear();
    }
  }

  // Moves the first part whose level is not yet known on, as far as the
  // parts' level changes carry it. Under the lock.
  void Advance() {
    while (frontier_ < nextClaim_) {
      Part& part = Slot(frontier_);
      part.level = frontierLevel_;
      part.levelKnown = true;
      if (part.state == Part::State::Reading || !part.predicted) return;
      frontierLevel_ = LevelAfter(frontierLevel_, part.changes);
      ++frontier_;
    }
  }

  // The level before part k is `level`, now that the part before it is
  // out. A level worked out otherwise is put right, with every level that
  // followed from it. Under the lock.
  void Settle(std::uint64_t k, std::int16_t level) {
    const bool claimed = k < nextClaim_ && Slot(k).index == k;
    if (frontier_ > k && claimed && Slot(k).level == level) return;  // as worked out
    for (std::uint64_t j = k + 1; j < nextClaim_; ++j) Slot(j).levelKnown = false;
    frontier_ = k;
    frontierLevel_ = level;
    Advance();
  }

  const FileAtOffsets& module_;
  LineEnds lineEnds_;
  WriteBehind& behind_;
  const FormatSettings& settings_;
  const BreakTrap& breakTrap_;
  std::uint64_t partSize_;
  std::size_t outputCap_;
  std::vector<std::unique_ptr<Part>> parts_;  // a ring: part k in slot k % size

  std::mutex mutex_;
  std::condition_variable work_;  // a part to claim, a level known, or the end
  std::condition_variable done_;  // a part formatted
  std::uint64_t nextClaim_ = 0;   // the next part to claim
  std::uint64_t claimEnd_ = std::numeric_limits<std::uint64_t>::max();  // no part from here on
  std::uint64_t consumed_ = 0;    // parts put out
  std::uint64_t frontier_ = 0;    // the first part whose level after is not known
  std::int16_t frontierLevel_ = 0;  // the level before it
  bool stopping_ = false;
  std::vector<std::unique_ptr<WorkerThread>> threads_;
};

}  // namespace

GuardedEnd FormatInParts(const FileAtOffsets& module, LineEnds lineEnds, WriteBehind& behind,
                       const FormatSettings& settings, const BreakTrap& breakTrap, const PartsPlan& plan) {
  PartsFormatter formatter(module, lineEnds, behind, settings, breakTrap, plan);
  return formatter.Run();
}

}  // namespace tavlo
