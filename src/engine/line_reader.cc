#include "engine/line_reader.h"

#include "text/byte_set.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "text/runtime_error.h"

namespace tavlo {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

// The bytes that the reading rules treat specially.
// Made on first use rather than at start-up, so that code run while other
// files are still being initialised (a test's constants) finds it ready.
const ByteSet& SpecialBytes() {
  static const ByteSet special(std::string_view("\0\n\r\x1a", 4));
  return special;
}

// The first position from `from` on, below `end`, whose byte the reading
// rules treat specially, or `end`.
std::size_t FindSpecial(const char* bytes, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128(), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                ctrlZ = _mm_set1_epi8(kCtrlZ);
  auto special = [&](const char* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, lf)),
        _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, ctrlZ)))));
  };
  std::size_t i = from;
  for (; i + 16 <= end; i += 16) {
    if (const unsigned mask = special(bytes + i); mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  if (i < end && end >= 16) {
    // The last 16 bytes, less those already looked at.
    const unsigned mask = special(bytes + end - 16) >> (16 - (end - i));
    return mask != 0 ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : end;
  }
  return SpecialBytes().Find(std::string_view(bytes, end), i);
#else
  return SpecialBytes().Find(std::string_view(bytes, end), from);
#endif
}

}  // namespace

LineReader::LineReader(InputFile& input, const BreakTrap* breakTrap)
    : input_(input), breakTrap_(breakTrap), buffer_(new char[kBufferSize]) {
  line_.reserve(kMaxText + 2);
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
void LineReader::DropLastLineFeed() {
  if (lineEnds_ == LineEnds::CrLf && !line_.empty() && line_.back() == '\n') line_.pop_back();
}

ReadStatus LineReader::Start() { return PeekEnd() ? ReadStatus::Ok : ReadStatus::Interrupted; }

ReadStatus LineReader::ReadLine(std::string_view& line) {
  if (atEnd_) throw RuntimeError(ErrorKind::InputPastEndOfFile, ErrorSite::ReadSource);
  if (decided_) {
    // The common line: ordinary bytes and the module's own line end, all in
    // the buffer together with the byte after them, so that telling whether
    // the module ends here reads nothing into the buffer. It is handed out
    // as a view into the buffer, uncopied.
    const std::size_t run = FindSpecial(buffer_.get(), pos_, end_);
    std::size_t next = run + 1;
    if (run < end_ && lineEnds_ == LineEnds::CrLf && buffer_[run] == '\r' && next < end_ && buffer_[next] == '\n') {
      ++next;
    }
    const bool plainEnd = run < end_ && buffer_[run] == (lineEnds_ == LineEnds::Lf ? '\n' : '\r');
    if (plainEnd && next < end_ && run - pos_ <= kMaxText) {
      line = std::string_view(buffer_.get() + pos_, run - pos_);
      pos_ = next;
      atEnd_ = buffer_[pos_] == kCtrlZ;
      return ReadStatus::Ok;
    }
  }
  line_.clear();
  // The last byte of this line read from the file (NUL included), and
  // whether it was a LF that belongs to the line.
  int previous = -1;
  bool afterLineFeed = false;
  for (;;) {
    if (!Ensure()) return ReadStatus::Interrupted;
    if (pos_ == end_) {
      metEnd_ = true;
      DropLastLineFeed();
      break;
    }
    // Copy the run of ordinary bytes in one go.
    const std::size_t run = FindSpecial(buffer_.get(), pos_, end_);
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
      DropLastLineFeed();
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
