/*
 * Feeds the loop a part's byte range as a file of its own, and keeps a part's output as line bytes
 * in one buffer and line sizes and tones, in the order they came, in another.
 */
#include "parallel/part_guard.h"

#include <algorithm>

#include "parallel/stretch_record.h"
#include "text/runtime_error.h"
#include "text/byte_copy.h"

namespace tavlo {

long RangeInput::Read(char* buffer, std::size_t size) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
  const std::size_t got = module_.ReadAt(at_, buffer, n);
  at_ += got;
  // Later reads then give 0, even if the file grows again.
  if (got < n) at_ = end_;  // the file is shorter now: that is its end
  return static_cast<long>(got);
}

void PartRecorder::Queue(int hertz, int ticks) { AppendRecord(words_, StretchRecord::Tone(hertz, ticks)); }

void PartRecorder::Silence() { AppendRecord(words_, StretchRecord::Silence()); }

void PartRecorder::Put(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) {
  const std::size_t size = before + code.size() + after + comment.size();
  const std::size_t at = out_.size();
  // Thrown before anything is added for this line. Line ends already in `out_` count, this line's
  // does not: with cap 10, 8 bytes held and 2 to come pass.
  if (at + size > cap_) throw PartTooLarge{};
  // The slack is cut off again below, so the next line starts right after this line end.
  out_.resize(at + size + lineEnd_.size() + kWriteSlack);
  char* const line = out_.data() + at;
  char* const end = PutLaidOut(line, before, code, after, comment);
  end[0] = lineEnd_[0];
  if (lineEnd_.size() == 2) end[1] = lineEnd_[1];
  out_.resize(at + size + lineEnd_.size());
  AppendRecord(words_, StretchRecord::Line(size));
  guard_.Check(std::string_view(line, size), before, code, after, comment);
}

}  // namespace tavlo
