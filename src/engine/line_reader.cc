#include "engine/line_reader.h"

#include "text/runtime_error.h"
#include "text/vector_scan.h"

#include <algorithm>
#include <cstring>

namespace tavlo {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// One bit for each of the 16 bytes at `p` that the reading rules treat
// specially.
inline unsigned SpecialMask(const char* p) {
  using L = vector_scan::NativeLanes;
  return ReadingSpecials{}.Chunk<L, vector_scan::Runs::kOne>(L::Load(p));
}

// The marks of a buffer: 16-bit words, a bit for each byte, and room behind
// the last for the 64-bit loads that read past it.
constexpr std::size_t kMarkWords = kBufferSize / 16 + 8;

}  // namespace

LineReader::LineReader(InputFile& input, const BreakTrap* breakTrap)
    : input_(input), breakTrap_(breakTrap), buffer_(new char[kBufferSize]), marks_(new std::uint16_t[kMarkWords]) {
  line_.reserve(kMaxText + 2);
}

// Marks the special bytes of the buffer once, as it is filled, in one pass
// without a branch on the bytes: a line's end is then found by a load and a
// bit count, and the scan does not stop, mispredicted, at every line.
void LineReader::MarkSpecials() {
  const char* bytes = buffer_.get();
  std::uint16_t* marks = marks_.get();
  const std::size_t whole = end_ / 16;
  for (std::size_t k = 0; k < whole; ++k) marks[k] = static_cast<std::uint16_t>(SpecialMask(bytes + 16 * k));
  unsigned last = 0;
  for (std::size_t i = whole * 16; i < end_; ++i) {
    if (ReadingSpecials{}.Byte(bytes[i])) last |= 1u << (i % 16);
  }
  // Nothing is marked past the end.
  for (std::size_t k = whole; k < whole + 8 && k < kMarkWords; ++k) marks[k] = 0;
  marks[whole] = static_cast<std::uint16_t>(last);
}

bool LineReader::Ensure() {
  while (pos_ == end_ && !physicalEnd_) {
    long got = input_.Read(buffer_.get(), kBufferSize);
    if (got == InputFile::kInterrupted) {
      if (breakTrap_ != nullptr && breakTrap_->Pending()) return false;
      continue;
    }
    if (got <= 0) {
      physicalEnd_ = true;
    } else {
      bytesBefore_ += end_;
      pos_ = 0;
      end_ = static_cast<std::size_t>(got);
      MarkSpecials();
    }
  }
  return true;
}

bool LineReader::PeekEnd() {
  if (metEnd_) {
    atEnd_ = true;
    return true;
  }
  if (!Ensure()) return false;
  atEnd_ = pos_ == end_ || buffer_[pos_] == kCtrlZ;
  return true;
}

// With CR LF line ends a LF inside a line is one of its bytes; one at the
// very end of the module ends the last line instead. Kept, it would be
// written back followed by CR LF, whose CR, right after a LF, is no line
// end when read again: each run would add a line end to the last line.
// With LF line ends a lone CR is one of the line's bytes, and one at the
// very end ends the last line in the same way: written back followed by a
// LF it would be the CR of a CR LF, which ends the line when read again.
void LineReader::DropLastLineEnd() {
  if (line_.empty()) return;
  if (line_.back() == (lineEnds_ == LineEnds::CrLf ? '\n' : '\r')) line_.pop_back();
}

// Reads on behind the first bytes until `bytes` of them are buffered or
// the module has no more, so that its marks can be told from a pipe that
// gives a byte at a time.
bool LineReader::FillStart(std::size_t bytes) {
  const std::size_t had = end_;
  while (end_ < bytes && !physicalEnd_) {
    const long got = input_.Read(buffer_.get() + end_, bytes - end_);
    if (got == InputFile::kInterrupted) {
      if (breakTrap_ != nullptr && breakTrap_->Pending()) return false;
      continue;
    }
    if (got <= 0) {
      physicalEnd_ = true;
    } else {
      end_ += static_cast<std::size_t>(got);
    }
  }
  if (end_ != had) MarkSpecials();
  return true;
}

ReadStatus LineReader::Start() {
  if (!PeekEnd()) return ReadStatus::Interrupted;
  if (atEnd_ || insideModule_) return ReadStatus::Ok;
  // The byte order marks, and the byte after the UTF-8 one.
  if (!FillStart(kUtf8Mark.size() + 1)) return ReadStatus::Interrupted;
  const std::string_view first(buffer_.get(), end_);
  if (StartsWithUtf8Mark(first) && (first.size() == kUtf8Mark.size() || first[kUtf8Mark.size()] == kCtrlZ)) {
    // Only the mark: no line, and the mark goes out as the tail's first bytes.
    metEnd_ = true;
    atEnd_ = true;
  }
  return ReadStatus::Ok;
}

ReadStatus LineReader::ReadLineSlowly(std::string_view& line) {
  if (atEnd_) throw RuntimeError(ErrorKind::InputPastEndOfFile, ErrorSite::ReadSource);
  line_.clear();
  // The last byte of this line read from the file (NUL included), and
  // whether it was a LF that belongs to the line.
  int previous = -1;
  bool afterLineFeed = false;
  for (;;) {
    if (!Ensure()) return ReadStatus::Interrupted;
    if (pos_ == end_) {
      metEnd_ = true;
      DropLastLineEnd();
      break;
    }
    // Copy the run of ordinary bytes in one go.
    const std::size_t run = NextSpecial(pos_);
    if (run > pos_) {
      line_.append(buffer_.get() + pos_, run - pos_);
      if (line_.size() > kMaxText + 1) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::LineTooLong);
      previous = static_cast<unsigned char>(buffer_[run - 1]);
      afterLineFeed = false;
      pos_ = run;
      continue;
    }
    const char c = buffer_[pos_++];
    if (c == kCtrlZ) {
      --pos_;  // left for ReadTail
      metEnd_ = true;
      DropLastLineEnd();
      break;
    }
    if (c == '\0') {
      previous = 0;
      afterLineFeed = false;
      continue;
    }
    if (!decided_) {
      decided_ = true;
      lineEnds_ = c == '\n' ? LineEnds::Lf : LineEnds::CrLf;
    }
    if (lineEnds_ == LineEnds::Lf) {
      if (c == '\n') {
        if (previous == '\r') line_.pop_back();
        break;
      }
      line_ += c;
    } else if (c == '\r' && !afterLineFeed) {
      if (!Ensure()) return ReadStatus::Interrupted;
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
      break;
    } else {
      line_ += c;
      afterLineFeed = c == '\n';
    }
    previous = static_cast<unsigned char>(c);
    if (line_.size() > kMaxText + 1) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::LineTooLong);
  }
  if (line_.size() > kMaxText) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::LineTooLong);
  if (!PeekEnd()) return ReadStatus::Interrupted;
  line = line_;
  return ReadStatus::Ok;
}

ReadStatus LineReader::ReadTail(std::string& tail) {
  tail.clear();
  if (!EndedAtCtrlZ()) return ReadStatus::Ok;
  bool padding = true;  // only Ctrl-Z and NUL so far
  while (pos_ < end_) {
    const std::string_view bytes(buffer_.get() + pos_, end_ - pos_);
    if (padding) padding = IsPadding(bytes);
    tail.append(bytes);
    pos_ = end_;
    if (!Ensure()) return ReadStatus::Interrupted;
  }
  if (padding) tail.clear();
  return ReadStatus::Ok;
}

}  // namespace tavlo
