#include "parallel/part_guard.h"

#include <algorithm>

#include "parallel/stretch_record.h"
#include "text/runtime_error.h"

namespace tavlo {

long RangeInput::Read(char* buffer, std::size_t size) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
  const std::size_t got = module_.ReadAt(at_, buffer, n);
  at_ += got;
  if (got < n) at_ = end_;  // the file is shorter now: that is its end
  return static_cast<long>(got);
}

SecondReadingGuard::SecondReadingGuard(InputFile& again, LineEnds ends) : reader_(again, nullptr) {
  reader_.AssumeLineEnds(ends);
  reader_.Start();
}

void SecondReadingGuard::NextSourceLine() {
  ++lines_;
  GuardNextSourceLine(guard_, reader_);
}

std::size_t SecondReadingGuard::FaultLine() {
  if (guard_.Finish() && !reader_.AtEnd()) return lines_ + 1;
  return guard_.faultLine();
}

void PartRecorder::Queue(int hertz, int ticks) { AppendRecord(words_, StretchRecord::Tone(hertz, ticks)); }

void PartRecorder::Silence() { AppendRecord(words_, StretchRecord::Silence()); }

void PartRecorder::Put(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) {
  const std::size_t size = before + code.size() + after + comment.size();
  const std::size_t at = out_.size();
  if (at + size > cap_) throw PartTooLarge{};
  out_.append(before, ' ');
  out_.append(code);
  out_.append(after, ' ');
  out_.append(comment);
  out_.append(lineEnd_);
  AppendRecord(words_, StretchRecord::Line(size));
  guard_.Check(std::string_view(out_).substr(at, size));
}

}  // namespace tavlo
