#include "parallel/write_behind.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "text/runtime_error.h"
#include "text/text.h"
#include "text/byte_copy.h"

namespace tavlo {
namespace {

// Room in a stretch beyond the block that hands it over: whatever a single
// call records (a line is at most kMaxText bytes, and its line end) fits
// behind a stretch just short of full.
std::size_t RoomFor(std::size_t block) { return block + kMaxText + 128; }

// The room kept free behind a line: its line end, and the spaces written
// past the count asked for.
constexpr std::size_t kSlack = kWriteSlack + 16;

// The words a stretch records at most, so that a module of lines that make
// no output still goes in bounded steps.
std::size_t WordRoom(std::size_t block) { return block / 2 + 64; }

}  // namespace

WriteBehind::WriteBehind(Console& console, OpenFiles& files, Speaker& speaker, const LineEnds& lineEnds,
                         std::unique_ptr<InputFile> sourceAgain, std::size_t workBlock, Writer writer)
    : lineEnds_(lineEnds),
      workBlock_(workBlock == 0 ? 1 : workBlock),
      mode_(GuardModeAtStart(writer == Writer::LoopThread, sourceAgain != nullptr)),
      sink_(*this),
      speaker_(*this),
      writer_(std::make_unique<StretchWriter>(console, files, speaker, workBlock_,
                                              mode_ == GuardMode::WriterReadsAgain ? std::move(sourceAgain)
                                                                                   : nullptr)),
      guard_(writer_->guard()) {
  // The source lines go across only when the writing thread cannot read
  // them itself.
  const std::size_t sourceRoom = RecordsSourceBytes(mode_) ? RoomFor(workBlock_) : 0;
  for (auto& stretch : stretches_) {
    stretch = std::make_unique<Stretch>(RoomFor(workBlock_), sourceRoom, WordRoom(workBlock_));
  }
  if (writer == Writer::LoopThread) return;
  try {
    thread_ = std::make_unique<WorkerThread>([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the loop's own thread carries each stretch out.
  }
}

WriteBehind::~WriteBehind() {
  Stop();
  try {
    writer_->PutOut();
  } catch (const std::bad_alloc&) {
    // Out of memory while a run-time error unwinds: its report follows and
    // the module is not replaced.
  }
}

void WriteBehind::RecordingSpeaker::Queue(int hertz, int ticks) { owner_.Record(StretchRecord::Tone(hertz, ticks)); }

void WriteBehind::RecordingSpeaker::Silence() { owner_.Record(StretchRecord::Silence()); }

void WriteBehind::Record(const StretchRecord& record) {
  stretches_[filling_]->Put(record);
  if (!RoomForRecord()) HandOver();
}

inline void WriteBehind::RecordLine(std::size_t before, std::string_view code, std::size_t after,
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
  char* const p = PutLaidOut(stretch->out.data.get() + stretch->out.used, before, code, after, comment);
  p[0] = lf ? '\n' : '\r';
  p[1] = '\n';  // beyond the line end of a LF line: room to spare, overwritten by the next line
  stretch->lineEndSize = lineEndSize;
  stretch->Put(StretchRecord::Line(size));
  if (mode_ == GuardMode::AsRecorded) guard_.CheckLaidOut(std::string_view(p - size, size), before, code, after, comment);
  stretch->out.used += size + lineEndSize;
  if (stretch->out.used >= workBlock_ || !RoomForRecord()) HandOver();
}

void WriteBehind::RecordingSink::WriteLine(std::string_view text) { owner_.RecordLine(0, text, 0, {}); }

void WriteBehind::RecordingSink::WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                                              std::string_view comment) {
  owner_.RecordLine(before, code, after, comment);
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
      StretchRecord record;
      k += DecodeRecord(words.data() + k, record);
      if (record.kind == StretchRecord::Kind::Line) at += record.size + lineEndSize;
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
  CopyBytes(stretch->source.data.get() + stretch->source.used, line.data(), line.size());
  stretch->source.used += line.size();
  Record(StretchRecord::SourceLine(line.size()));
}

void WriteBehind::RecordNextSourceLine() {
  Record(StretchRecord::NextSourceLine());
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
    stretch->Put(StretchRecord::Tail(size));
    if (mode_ == GuardMode::AsRecorded) guard_.WriteTail(tail.substr(0, size));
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
    tail.remove_prefix(size);
    Record(StretchRecord::SourceTail(size));
  }
}

void WriteBehind::RecordNextSourceTail() {
  Record(StretchRecord::NextSourceTail());
}

std::exception_ptr WriteBehind::ReplaySafely(Stretch& stretch) noexcept {
  std::exception_ptr error;
  try {
    writer_->Replay(stretch, WriterChecks(mode_));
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
  writer_->PutOut();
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

}  // namespace tavlo
