#include "parallel/format_in_parts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/verbatim_region.h"
#include "parallel/part.h"
#include "parallel/part_guard.h"
#include "parallel/part_levels.h"
#include "platform/in_memory.h"
#include "platform/ordered_pool.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {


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

// Takes what the loop writes and keeps none of it.
class NoOutput : public LineSink {
 public:
  void WriteLine(std::string_view) override {}
  void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override {}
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
        plan_(plan),
        partSize_(std::max<std::size_t>(plan.partSize, 2)),
        inFlight_(std::max<std::size_t>(plan.inFlight, 1)),
        // One part more than are in flight: the one being taken out stays
        // while the next is claimed.
        parts_(inFlight_ + 1),
        levels_(inFlight_ + 1) {
    for (auto& part : parts_) part = std::make_unique<Part>();
  }

  GuardedEnd Run() {
    if (plan_.workers == 0) {
      // The module is one part, formatted in turn.
      std::int16_t level = 0;
      std::size_t lines = 0;
      result_.end = FormatInTurn(0, std::numeric_limits<std::uint64_t>::max(), true, true, level, lines,
                                 result_.faultLine, ctrlZ_);
      WriteTail(lines);
      return result_;
    }
    RunInOrder<Part*>(
        std::numeric_limits<std::size_t>::max(), plan_.workers, inFlight_,
        [this](std::size_t k) { return &Prepare(k); }, [this](std::size_t k, Part*& part) { return Take(k, *part); },
        [this] {
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
          }
          levelKnown_.notify_all();
        });
    if (result_.end == LoopEnd::Finished) WriteTail(linesBefore_);
    return result_;
  }

 private:
  Part& Slot(std::uint64_t k) { return *parts_[k % parts_.size()]; }

  // A worker's task: reads part k, follows its nesting, waits for the level
  // before it and formats it at that level.
  Part& Prepare(std::uint64_t k) {
    Part& part = Slot(k);
    part.Claim(k);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (k >= firstPastEnd_) {
        part.FindPastTheEnd();  // never taken out: a part before it ends the module
        return part;
      }
    }
    Read(part);
    const bool followed = part.stage == Part::Stage::Waiting && Follow(part);
    std::unique_lock<std::mutex> lock(mutex_);
    if (part.stage == Part::Stage::PastEnd) {
      firstPastEnd_ = std::min(firstPastEnd_, k);
    } else if (part.endsModule) {
      firstPastEnd_ = std::min(firstPastEnd_, k + 1);
    }
    if (levels_.Found(k, followed ? &part.changes : nullptr)) levelKnown_.notify_all();
    if (part.stage != Part::Stage::Waiting) return part;
    levelKnown_.wait(lock, [&] { return stopping_ || levels_.Before(k).has_value(); });
    if (stopping_) return part;
    part.StartFormatting(*levels_.Before(k));
    lock.unlock();
    Format(part);
    return part;
  }

  // Takes part k out, in its turn: into `behind` as it was formatted, or
  // formatted now at the level the parts before it give. Returns whether
  // the next part follows.
  bool Take(std::uint64_t k, Part& part) {
    if (breakTrap_.Pending()) {
      result_.end = LoopEnd::Break;
      return false;
    }
    if (part.stage == Part::Stage::Failed) std::rethrow_exception(part.error);
    // A part begins where the one before it ended, unless the module was
    // changed on disk between the two looks at that place: then lines
    // could be lost or doubled, which the guard counts as a fault.
    if (k != 0 && (part.stage == Part::Stage::PastEnd || part.start.at != previousEnd_)) {
      if (result_.faultLine == 0) result_.faultLine = linesBefore_ + 1;
      return false;
    }
    previousEnd_ = part.end.at;
    std::size_t lines = 0;
    std::size_t faultLine = 0;
    if (part.mayHoldMarker) {
      // From its first line on, the module is formatted in one loop that
      // looks at every line for a marker, as a module is from its start:
      // no marker stands in the parts before it.
      const LoopEnd end = FormatInTurn(part.start.at, std::numeric_limits<std::uint64_t>::max(), true, true,
                                       level_, lines, faultLine, ctrlZ_);
      if (result_.faultLine == 0 && faultLine != 0) result_.faultLine = linesBefore_ + faultLine;
      linesBefore_ += lines;
      if (end == LoopEnd::Break) result_.end = LoopEnd::Break;
      return false;
    }
    if (part.stage == Part::Stage::Formatted && part.formattedAt == level_) {
      behind_.Append(part.out, part.words);
      if (part.error) std::rethrow_exception(part.error);
      lines = part.lines;
      faultLine = part.faultLine;
      level_ = part.levelAfter;
      ctrlZ_ = part.ctrlZ;
    } else if (FormatInTurn(part.start.at, part.end.at, part.endsModule, false, level_, lines, faultLine,
                            ctrlZ_) == LoopEnd::Break) {
      result_.end = LoopEnd::Break;
      return false;
    }
    if (result_.faultLine == 0 && faultLine != 0) result_.faultLine = linesBefore_ + faultLine;
    linesBefore_ += lines;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      levels_.Settle(k + 1, level_);
    }
    levelKnown_.notify_all();
    // A part too large to be read ahead may hold the Ctrl-Z that ends the
    // module; its reading in turn finds it.
    if (!part.endsModule && ctrlZ_ == kNoCtrlZ) return true;
    // A Ctrl-Z right at the part's end is no byte of it.
    if (ctrlZ_ == kNoCtrlZ && part.end.moduleEnds) {
      char c = 0;
      if (module_.ReadAt(part.end.at, &c, 1) == 1 && c == kCtrlZ) ctrlZ_ = part.end.at;
    }
    return false;
  }

  // After the module's last line, when a Ctrl-Z ended it: the bytes from
  // there to the end of the file go out as they are, unless they are only
  // Ctrl-Z and NUL padding, once a second reading of them agrees; otherwise
  // that is a fault at the line after the last of the `lines`.
  void WriteTail(std::size_t lines) {
    if (ctrlZ_ == kNoCtrlZ || result_.faultLine != 0) return;
    const std::string tail = ReadFrom(module_, ctrlZ_);
    if (IsPadding(tail)) return;
    if (ReadFrom(module_, ctrlZ_) != tail) {
      result_.faultLine = lines + 1;
      return;
    }
    if (breakTrap_.Pending()) {
      result_.end = LoopEnd::Break;
      return;
    }
    behind_.sink().WriteTail(tail);
  }

  // Formats the bytes [begin, end) of the module, read as they go, straight
  // into the output, from `level` on (where it leaves the level after),
  // looking at each line for a marker when `markers`, checked as they go;
  // `lines` is the number of lines read, `faultLine` the first wrong one
  // among them, 0 for none, and `ctrlZ` where a Ctrl-Z among them ended the
  // module, kNoCtrlZ for none.
  LoopEnd FormatInTurn(std::uint64_t begin, std::uint64_t end, bool endsModule, bool markers, std::int16_t& level,
                       std::size_t& lines, std::size_t& faultLine, std::uint64_t& ctrlZ) {
    RangeInput input(module_, begin, end);
    LineReader reader(input, nullptr);
    reader.AssumeLineEnds(lineEnds_);
    if (begin != 0) reader.StartInsideModule();
    PartGuard guard;
    guard.AllowKeywordCase(settings_.dialect, settings_.keywordCase);
    CheckedSink sink(behind_.sink(), guard);
    ModulePart place;
    place.level = level;
    place.endsModule = endsModule;
    place.startsModule = begin == 0;
    place.mayHoldVerbatimMarkers = markers;
    reader.Start();
    const LoopEnd loopEnd = FormatLines(reader, sink, settings_, behind_.speaker(), breakTrap_, place);
    level = place.level;
    lines = guard.lines();
    faultLine = loopEnd == LoopEnd::Finished ? guard.FaultLine() : 0;
    ctrlZ = reader.EndedAtCtrlZ() ? begin + reader.CtrlZOffset() : kNoCtrlZ;
    return loopEnd;
  }

  // Reads the part, or finds it past the module's end or too long to
  // read ahead. An error of the reading is thrown in the part's turn.
  void Read(Part& part) {
    try {
      const std::uint64_t nominal = part.index * partSize_;
      part.start = part.index == 0 ? PartStart{} : NextPartStart(module_, nominal, lineEnds_);
      if (part.index != 0 && part.start.moduleEnds) return part.FindPastTheEnd();
      part.end = NextPartStart(module_, nominal + partSize_, lineEnds_);
      const std::uint64_t size = part.end.at - part.start.at;
      if (size > partSize_ + kPartSlack) {
        part.endsModule = part.end.moduleEnds;
        return part.LeaveToItsTurn();
      }
      part.bytes.resize(static_cast<std::size_t>(size));
      const std::size_t got = module_.ReadAt(part.start.at, part.bytes.data(), part.bytes.size());
      if (got < size) {
        // The file is shorter than it was: the part is read as it goes.
        if (!part.end.moduleEnds) return part.LeaveToItsTurn();
        // The last part, whose end was looked for past the end of the file.
        part.bytes.resize(got);
        part.end.at = part.start.at + got;
      }
      part.mayHoldMarker = MayHoldVerbatimMarker(part.bytes);
      const std::size_t ctrlZ = part.bytes.find(kCtrlZ);
      if (ctrlZ != std::string::npos) part.ctrlZ = part.start.at + ctrlZ;
      part.endsModule = part.end.moduleEnds || ctrlZ != std::string::npos;
      // A part that may turn the re-indenting off goes in its turn, and so
      // does the rest of the module after it.
      if (part.mayHoldMarker) return part.LeaveToItsTurn();
      part.FinishReading();
    } catch (const RuntimeError&) {
      part.Fail(std::current_exception());
    } catch (const std::bad_alloc&) {
      part.Fail(std::current_exception());
    }
  }

  // Follows the part's nesting from level 0, noting each change; false when
  // an error in the part stops that (its level after is known once it is
  // formatted).
  bool Follow(Part& part) {
    try {
      BytesInput input(part.bytes);
      LineReader reader(input, nullptr);
      reader.AssumeLineEnds(lineEnds_);
      if (part.index != 0) reader.StartInsideModule();
      reader.Start();
      NoOutput none;
      SilentSpeaker silent;
      NoBreakTrap noBreak;
      ModulePart place;
      place.startsModule = part.index == 0;
      place.levelChanges = &part.changes;
      place.mayHoldVerbatimMarkers = false;
      // Only the nesting counts: no blanks are laid out.
      const FormatSettings flat{0, 0, settings_.dialect};
      FormatLines(reader, none, flat, silent, noBreak, place);
      return true;
    } catch (const RuntimeError&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void Format(Part& part) {
    try {
      BytesInput input(part.bytes);
      LineReader reader(input, nullptr);
      reader.AssumeLineEnds(lineEnds_);
      if (part.index != 0) reader.StartInsideModule();
      PartRecorder recorder(lineEnds_, plan_.outputCap, part.out, part.words);
      recorder.guard().AllowKeywordCase(settings_.dialect, settings_.keywordCase);
      NoBreakTrap noBreak;
      ModulePart place;
      place.level = part.formattedAt;
      place.endsModule = part.endsModule;
      place.startsModule = part.index == 0;
      place.mayHoldVerbatimMarkers = false;
      reader.Start();
      try {
        FormatLines(reader, recorder, settings_, recorder, noBreak, place);
        part.faultLine = recorder.guard().FaultLine();
      } catch (const RuntimeError&) {
        part.error = std::current_exception();  // thrown in the part's turn, after its lines
      }
      part.lines = recorder.guard().lines();
      part.levelAfter = place.level;
      part.FinishFormatting();
    } catch (const PartRecorder::PartTooLarge&) {
      part.GiveUpFormatting();
    } catch (const std::bad_alloc&) {
      part.GiveUpFormatting();
    }
  }

  const FileAtOffsets& module_;
  LineEnds lineEnds_;
  WriteBehind& behind_;
  const FormatSettings& settings_;
  const BreakTrap& breakTrap_;
  const PartsPlan& plan_;
  std::uint64_t partSize_;
  std::size_t inFlight_;
  std::vector<std::unique_ptr<Part>> parts_;  // a ring: part k in slot k % size

  // The worker threads' side, under the mutex.
  std::mutex mutex_;
  std::condition_variable levelKnown_;  // the level before some part is known, or the run ends
  PartLevels levels_;
  std::uint64_t firstPastEnd_ = std::numeric_limits<std::uint64_t>::max();  // no part from here on
  bool stopping_ = false;

  // The calling thread's side.
  GuardedEnd result_;
  std::int16_t level_ = 0;          // the level before the next part to take out
  std::size_t linesBefore_ = 0;     // the source lines before it
  std::uint64_t previousEnd_ = 0;   // where the part before it ended
  std::uint64_t ctrlZ_ = kNoCtrlZ;  // where the Ctrl-Z that ends the module stands
};

}  // namespace

GuardedEnd FormatInParts(const FileAtOffsets& module, LineEnds lineEnds, WriteBehind& behind,
                         const FormatSettings& settings, const BreakTrap& breakTrap, const PartsPlan& plan) {
  if (settings.dialect != Dialect::Qb) {
    throw std::invalid_argument("FormatInParts follows the nesting of QuickBASIC only");
  }
  PartsFormatter formatter(module, lineEnds, behind, settings, breakTrap, plan);
  return formatter.Run();
}

}  // namespace tavlo
