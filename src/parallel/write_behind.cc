#include "parallel/write_behind.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

// Room in a stretch beyond the block that hands it over: whatever a single
// call records (a line is at most kMaxText bytes, and its line end) fits
// behind a stretch just short of full.
std::size_t RoomFor(std::size_t block) { return block + kMaxText + 128; }

// The room kept free behind a line: its line end, and the spaces written
// 16 at a time past the count asked for.
constexpr std::size_t kSlack = 32;

// Writes `count` spaces at `p`, and perhaps a few more behind them, which
// the bytes that follow overwrite; there is room for them.
inline void PutSpaces(char* p, std::size_t count) {
  if (count <= 16) {
    std::memcpy(p, "                ", 16);
  } else {
    std::memset(p, ' ', count);
  }
}

// The words a stretch records at most, so that a module of lines that make
// no output still goes in bounded steps.
std::size_t WordRoom(std::size_t block) { return block / 2 + 64; }

// Copies `bytes` to `p`: a short run without a call, by two loads and two
// stores that may overlap, none of them outside the run.
inline void CopyShort(char* p, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(p, &head, 8);
    std::memcpy(p + size - 8, &tail, 8);
  } else if (size >= 4 && size < 8) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(p, &head, 4);
    std::memcpy(p + size - 4, &tail, 4);
  } else if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) p[i] = from[i];
  } else {
    std::memcpy(p, from, size);
  }
}

inline void Copy(char* p, std::string_view bytes) { CopyShort(p, bytes.data(), bytes.size()); }

// Empties a string, keeping its room, however the scope is left.
struct ClearOnExit {
  std::string& text;
  ~ClearOnExit() { text.clear(); }
};

}  // namespace

void WriteBehind::Bytes::Reserve(std::size_t size) {
  if (size > capacity - used) {
    // More than any line the loop writes; made room for all the same.
    std::unique_ptr<char[]> larger(new char[used + size]);
    std::memcpy(larger.get(), data.get(), used);
    data.swap(larger);
    capacity = used + size;
  }
}

WriteBehind::Writer::Writer(Console& screenConsole, OpenFiles& openFiles, Speaker& alarm, std::size_t block,
                            std::unique_ptr<InputFile> sourceAgain)
    : console(screenConsole),
      files(openFiles),
      speaker(alarm),
      workBlock(block),
      terminal(screenConsole.StdoutIsTerminal()),
      again(std::move(sourceAgain)) {
  if (again) reader = std::make_unique<LineReader>(*again, nullptr);
}

WriteBehind::WriteBehind(Console& console, OpenFiles& files, Speaker& speaker, const LineEnds& lineEnds,
                         std::unique_ptr<InputFile> sourceAgain, std::size_t workBlock)
    : lineEnds_(lineEnds),
      workBlock_(workBlock == 0 ? 1 : workBlock),
      readsAgain_(sourceAgain != nullptr),
      sink_(*this),
      speaker_(*this),
      writer_(std::make_unique<Writer>(console, files, speaker, workBlock_, std::move(sourceAgain))) {
  // The source lines go across only when the writing thread cannot read
  // them itself.
  const std::size_t sourceRoom = readsAgain_ ? 0 : RoomFor(workBlock_);
  for (auto& stretch : stretches_) {
    stretch = std::make_unique<Stretch>(RoomFor(workBlock_), sourceRoom);
    stretch->wordRoom = WordRoom(workBlock_);
    stretch->words = std::make_unique<std::uint16_t[]>(stretch->wordRoom);
  }
  try {
    thread_ = std::make_unique<WorkerThread>([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the loop's own thread carries each stretch out.
  }
}

WriteBehind::~WriteBehind() {
  Stop();
  try {
    PutOut();
  } catch (...) {
    // Out of memory while a run-time error unwinds: its report follows and
    // the module is not replaced.
  }
}

void WriteBehind::RecordingSpeaker::Queue(int hertz, int ticks) { owner_.RecordTone(kTone, hertz, ticks); }

void WriteBehind::RecordingSpeaker::Silence() { owner_.RecordTone(kSilence, 0, 0); }

bool WriteBehind::RoomForRecord() const {
  const Stretch& stretch = *stretches_[filling_];
  return stretch.wordRoom - stretch.wordCount >= kMaxRecordWords;
}

void WriteBehind::RecordLine(std::size_t before, std::string_view code, std::size_t after,
                             std::string_view comment) {
  const bool lf = lineEnds_ == LineEnds::Lf;
  const std::size_t lineEndSize = lf ? 1 : 2;
  const std::size_t size = before + code.size() + after + comment.size();
  Stretch* stretch = stretches_[filling_].get();
  if (size + kSlack > stretch->out.capacity - stretch->out.used) [[unlikely]] {
    HandOver();
    stretch = stretches_[filling_].get();
    stretch->out.Reserve(size + kSlack);
  }
  char* p = stretch->out.data.get() + stretch->out.used;
  PutSpaces(p, before);
  p += before;
  Copy(p, code);
  p += code.size();
  PutSpaces(p, after);
  p += after;
  Copy(p, comment);
  p += comment.size();
  p[0] = lf ? '\n' : '\r';
  p[1] = '\n';  // beyond the line end of a LF line: room to spare, overwritten by the next line
  stretch->lineEndSize = lineEndSize;
  if (size < kLongLine) {
    stretch->Put(static_cast<std::uint16_t>(size));
  } else {
    stretch->Put(kLongLine);
    stretch->PutNumber(size);
  }
  stretch->out.used += size + lineEndSize;
  if (stretch->out.used >= workBlock_ || !RoomForRecord()) HandOver();
}

void WriteBehind::PutLine(std::vector<std::uint16_t>& words, std::size_t size) {
  if (size < kLongLine) {
    words.push_back(static_cast<std::uint16_t>(size));
  } else {
    words.push_back(kLongLine);
    words.push_back(static_cast<std::uint16_t>(size & 0xFFFFu));
    words.push_back(static_cast<std::uint16_t>(size >> 16));
  }
}

void WriteBehind::PutTone(std::vector<std::uint16_t>& words, int hertz, int ticks) {
  words.push_back(kTone);
  for (const std::uint32_t number : {static_cast<std::uint32_t>(hertz), static_cast<std::uint32_t>(ticks)}) {
    words.push_back(static_cast<std::uint16_t>(number & 0xFFFFu));
    words.push_back(static_cast<std::uint16_t>(number >> 16));
  }
}

void WriteBehind::Append(std::string_view out, const std::vector<std::uint16_t>& words) {
  const std::size_t lineEndSize = lineEnds_ == LineEnds::Lf ? 1 : 2;
  std::size_t k = 0;   // the next word to take
  std::size_t at = 0;  // where its line lies in `out`
  while (k < words.size()) {
    Stretch& stretch = *stretches_[filling_];
    stretch.lineEndSize = lineEndSize;
    // As many records as the stretch takes before it holds a block: they
    // go across in one copy of their bytes and one of their words.
    const std::size_t first = k;
    const std::size_t from = at;
    const std::size_t wordLimit = stretch.wordRoom - kMaxRecordWords;
    while (k < words.size() && stretch.out.used + (at - from) < workBlock_ &&
           stretch.wordCount + (k - first) <= wordLimit) {
      const std::uint16_t word = words[k];
      if (word < kLongLine) {
        at += word + lineEndSize;
        k += 1;
      } else if (word == kLongLine) {
        at += (static_cast<std::size_t>(words[k + 1]) | std::size_t{words[k + 2]} << 16) + lineEndSize;
        k += 3;
      } else {
        k += word == kTone ? 5 : 1;
      }
    }
    stretch.out.Reserve(at - from);
    std::memcpy(stretch.out.data.get() + stretch.out.used, out.data() + from, at - from);
    stretch.out.used += at - from;
    std::memcpy(stretch.words.get() + stretch.wordCount, words.data() + first, (k - first) * sizeof(std::uint16_t));
    stretch.wordCount += k - first;
    if (stretch.out.used >= workBlock_ || !RoomForRecord()) HandOver();
  }
}

void WriteBehind::RecordSource(std::string_view line) {
  Stretch* stretch = stretches_[filling_].get();
  if (line.size() > stretch->source.capacity - stretch->source.used) [[unlikely]] {
    HandOver();
    stretch = stretches_[filling_].get();
    stretch->source.Reserve(line.size());
  }
  Copy(stretch->source.data.get() + stretch->source.used, line);
  stretch->Put(kSourceLine);
  stretch->PutNumber(line.size());
  stretch->source.used += line.size();
  if (!RoomForRecord()) HandOver();
}

void WriteBehind::RecordNextSourceLine() {
  stretches_[filling_]->Put(kNextSourceLine);
  if (!RoomForRecord()) HandOver();
}

// The guard's source line, read by the writing thread itself. A line that
// cannot be had, or a reading error, means the module is not what the loop
// read: the guard counts it as a fault, and the module is not replaced.
void WriteBehind::ReadSourceLine() {
  Writer& w = *writer_;
  if (w.guard.faultLine() != 0) return;
  w.guard.EndOfSourceLine();  // before the reader lets its last line go
  std::string_view line;
  bool found = false;
  try {
    if (!w.readerStarted) {
      w.readerStarted = true;
      w.reader->Start();
    }
    found = !w.reader->AtEnd() && w.reader->ReadLine(line) == ReadStatus::Ok;
  } catch (const RuntimeError&) {
    found = false;
  }
  if (found) {
    w.guard.SourceLine(line);
  } else {
    w.guard.SourceLineLost();
  }
}

// The bytes after the last line go across in pieces of at most a block, each
// piece within one stretch, so a long tail needs no room of its own.
void WriteBehind::RecordTail(std::string_view tail) {
  while (!tail.empty()) {
    const std::size_t size = std::min(tail.size(), workBlock_);
    Stretch* stretch = stretches_[filling_].get();
    if (size > stretch->out.capacity - stretch->out.used) {
      HandOver();
      stretch = stretches_[filling_].get();
      stretch->out.Reserve(size);
    }
    std::memcpy(stretch->out.data.get() + stretch->out.used, tail.data(), size);
    stretch->out.used += size;
    stretch->lineEndSize = lineEnds_ == LineEnds::Lf ? 1 : 2;
    stretch->Put(kTail);
    stretch->PutNumber(size);
    tail.remove_prefix(size);
    if (stretch->out.used >= workBlock_ || !RoomForRecord()) HandOver();
  }
}

void WriteBehind::RecordSourceTail(std::string_view tail) {
  while (!tail.empty()) {
    const std::size_t size = std::min(tail.size(), workBlock_);
    Stretch* stretch = stretches_[filling_].get();
    if (size > stretch->source.capacity - stretch->source.used) {
      HandOver();
      stretch = stretches_[filling_].get();
      stretch->source.Reserve(size);
    }
    std::memcpy(stretch->source.data.get() + stretch->source.used, tail.data(), size);
    stretch->source.used += size;
    stretch->Put(kSourceTail);
    stretch->PutNumber(size);
    tail.remove_prefix(size);
    if (!RoomForRecord()) HandOver();
  }
}

void WriteBehind::RecordNextSourceTail() {
  stretches_[filling_]->Put(kNextSourceTail);
  if (!RoomForRecord()) HandOver();
}

// The guard's source tail, read by the writing thread from its own reading
// of the module once that is past its last line. A reading with lines left,
// or one that fails, has no such tail: the bytes written then count as a
// fault.
void WriteBehind::ReadSourceTail() {
  Writer& w = *writer_;
  if (w.guard.faultLine() != 0) return;
  w.guard.EndOfSourceLine();  // before the reader lets its last line go
  std::string tail;
  try {
    if (!w.readerStarted) {
      w.readerStarted = true;
      w.reader->Start();
    }
    if (w.reader->AtEnd()) w.reader->ReadTail(tail);
  } catch (const RuntimeError&) {
    tail.clear();
  }
  w.guard.SourceTail(tail);
}

void WriteBehind::RecordTone(Tag tag, int hertz, int ticks) {
  Stretch& stretch = *stretches_[filling_];
  stretch.Put(tag);
  if (tag == kTone) {
    stretch.PutNumber(static_cast<std::uint32_t>(hertz));
    stretch.PutNumber(static_cast<std::uint32_t>(ticks));
  }
  if (!RoomForRecord()) HandOver();
}

void WriteBehind::Replay(Stretch& stretch) {
  Writer& w = *writer_;
  const char* out = stretch.out.data.get();
  const char* source = stretch.source.data.get();
  const std::size_t lineEndSize = stretch.lineEndSize;
  // With LF line ends the screen shows the work file's very bytes, so they
  // go to the screen from the stretch, up to each block written and at the
  // stretch's end; otherwise each line is copied with a LF of its own.
  const bool screenFromStretch = !w.terminal && lineEndSize == 1;
  std::size_t shown = 0;    // the first byte of `out` not yet on the screen
  std::size_t pending = 0;  // the first byte of `out` not yet written or carried
  std::size_t at = 0;       // where the next line lies in `out`
  std::size_t sourceAt = 0;  // where the next source line lies in `source`
  const std::uint16_t* words = stretch.words.get();
  const std::size_t count = stretch.wordCount;
  auto number = [words](std::size_t k) { return static_cast<std::size_t>(words[k]) | std::size_t{words[k + 1]} << 16; };
  for (std::size_t k = 0; k < count;) {
    const std::uint16_t word = words[k++];
    std::size_t size = word;
    if (word >= kLongLine) {
      if (word == kSourceLine) {
        size = number(k);
        k += 2;
        w.guard.SourceLine(std::string_view(source + sourceAt, size));
        sourceAt += size;
        continue;
      }
      if (word == kNextSourceLine) {
        ReadSourceLine();
        continue;
      }
      if (word == kTone) {
        w.speaker.Queue(static_cast<int>(number(k)), static_cast<int>(number(k + 2)));
        k += 4;
        continue;
      }
      if (word == kSilence) {
        w.speaker.Silence();
        continue;
      }
      if (word == kSourceTail) {
        size = number(k);
        k += 2;
        w.guard.SourceTail(std::string_view(source + sourceAt, size));
        sourceAt += size;
        continue;
      }
      if (word == kNextSourceTail) {
        ReadSourceTail();
        continue;
      }
      size = number(k);  // kLongLine or kTail
      k += 2;
      if (word == kTail) {
        // Bytes for the work file only: the screen is shown up to them and
        // then goes on behind them.
        const std::string_view tail(out + at, size);
        if (screenFromStretch) {
          if (at > shown) w.console.Write(std::string_view(out + shown, at - shown));
          shown = at + size;
        }
        at += size;
        w.blockUsed += size;
        if (w.blockUsed >= w.workBlock) WriteBlock(out, pending, at);
        if (guarded_) w.guard.WriteTail(tail);
        continue;
      }
    }
    const std::string_view line(out + at, size);
    if (w.terminal) {
      w.console.Write(line);
      w.console.Write("\n");
    } else if (!screenFromStretch) {
      w.screen.append(line);
      w.screen.push_back('\n');
      if (w.screen.size() >= kScreenBlock) {
        const ClearOnExit clear{w.screen};
        w.console.Write(w.screen);
      }
    }
    at += size + lineEndSize;
    w.blockUsed += size + lineEndSize;
    if (w.blockUsed >= w.workBlock) {
      if (screenFromStretch) {
        w.console.Write(std::string_view(out + shown, at - shown));
        shown = at;
      }
      WriteBlock(out, pending, at);
    }
    if (guarded_) w.guard.WriteLine(line);
  }
  if (screenFromStretch && shown < stretch.out.used) {
    w.console.Write(std::string_view(out + shown, stretch.out.used - shown));
  }
  w.carry.append(out + pending, stretch.out.used - pending);
  // The stretch is about to be filled again; lines made from the current
  // source line may still come in the next one.
  if (!w.reader && guarded_) w.guard.KeepSourceLine();
}

// Writes the block of the stretch's bytes from `pending` to `end` to the
// work file, behind what earlier stretches left of it.
void WriteBehind::WriteBlock(const char* out, std::size_t& pending, std::size_t end) {
  Writer& w = *writer_;
  const std::string_view block(out + pending, end - pending);
  pending = end;
  w.blockUsed = 0;
  // A block that fails to go out is dropped, as FlushWork drops it.
  if (w.carry.empty()) {
    w.files.work->Write(block);
  } else {
    w.carry.append(block);
    const ClearOnExit clear{w.carry};
    w.files.work->Write(w.carry);
  }
}

std::exception_ptr WriteBehind::ReplaySafely(Stretch& stretch) noexcept {
  std::exception_ptr error;
  try {
    Replay(stretch);
  } catch (...) {
    error = std::current_exception();
  }
  stretch.Clear();
  return error;
}

void WriteBehind::HandOver() {
  Stretch& stretch = *stretches_[filling_];
  if (!thread_) {
    if (error_) std::rethrow_exception(error_);
    error_ = ReplaySafely(stretch);
    if (error_) std::rethrow_exception(error_);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (error_) std::rethrow_exception(error_);
  if (stretch.wordCount == 0) return;
  ++handed_;
  handedOver_.notify_one();
  // The next stretch of the ring is free once the writer is done with it.
  carriedOut_.wait(lock, [this] { return handed_ - done_ < kStretches; });
  filling_ = handed_ % kStretches;
}

void WriteBehind::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handedOver_.wait(lock, [this] { return done_ < handed_ || stopping_; });
    if (done_ == handed_) return;  // stopping, and nothing left
    Stretch& stretch = *stretches_[done_ % kStretches];
    const bool failed = error_ != nullptr;
    lock.unlock();
    // After an error nothing more is carried out.
    std::exception_ptr error;
    if (failed) {
      stretch.Clear();
    } else {
      error = ReplaySafely(stretch);
    }
    lock.lock();
    if (error) error_ = error;
    ++done_;
    carriedOut_.notify_one();
  }
}

void WriteBehind::Finish() {
  HandOver();
  Stop();
  if (error_) std::rethrow_exception(error_);
  PutOut();
}

void WriteBehind::Stop() noexcept {
  if (!thread_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    carriedOut_.wait(lock, [this] { return done_ == handed_; });
    stopping_ = true;
  }
  handedOver_.notify_one();
  thread_->Join();
  thread_.reset();
}

void WriteBehind::PutOut() {
  Writer& w = *writer_;
  if (!w.screen.empty()) {
    const ClearOnExit clear{w.screen};
    w.console.Write(w.screen);
  }
  w.files.workBuffer.append(w.carry);
  w.carry.clear();
  w.blockUsed = 0;
}

}  // namespace tavlo
