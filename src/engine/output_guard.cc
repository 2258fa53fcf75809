#include "engine/output_guard.h"

#include "text/runtime_error.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "format/lexing.h"
#include "text/vector_scan.h"
#include "text/byte_copy.h"

namespace tavlo {
namespace {

using guard_bytes::IsPassedOver;

// True when `text` is the line-number line made from the digit run `digits`:
// a blank, the digits after the leading zeros exactly, a blank. The loop
// makes a number line only from digits that its value gives back as they are.
bool IsNumberLineFor(std::string_view digits, std::string_view text) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  const std::string_view significant = digits.substr(zeros);
  if (significant.empty()) return false;  // 0 is no line number
  return text.size() == significant.size() + 2 && text.front() == ' ' && text.back() == ' ' &&
         text.substr(1, significant.size()) == significant;
}

// True when `text` is the line of the decimal label `label`: a blank, the
// label's bytes exactly, a blank.
bool IsLabelLineFor(std::string_view label, std::string_view text) {
  return text.size() == label.size() + 2 && text.front() == ' ' && text.back() == ' ' &&
         text.substr(1, label.size()) == label;
}

// " 200 " or " 1.5D+16 ": how the loop writes a line number. No other line
// it writes ends in a blank, since code and comments are trimmed.
bool IsNumberShaped(std::string_view text) {
  if (text.size() < 3 || text.front() != ' ' || text.back() != ' ') return false;
  for (char c : text.substr(1, text.size() - 2)) {
    if (!IsDigit(c) && c != '.' && c != 'D' && c != '+' && c != '-') return false;
  }
  return true;
}

// The number of leading bytes that `a` and `b`, `size` bytes each, share.
// Most of an output line is its source's bytes as they were.
std::size_t EqualPrefix(const char* a, const char* b, std::size_t size) {
  return vector_scan::EqualPrefix(a, b, size);
}

// The number of spaces that `text` begins with.
std::size_t LeadingSpaces(const char* text, std::size_t size) {
  return vector_scan::CountMatching<vector_scan::NativeLanes>(std::string_view(text, size), 0, vector_scan::Spaces{});
}

// Whether a statement starts after `run`, bytes that were matched as they
// stand: its last byte other than a blank or NUL decides, a colon for yes;
// a run of only those leaves `atStart` as it was.
bool AtStartAfter(const char* run, std::size_t size, bool atStart) {
  while (size > 0) {
    const char c = run[--size];
    if (c != ' ' && c != '\t' && c != '\0') return c == ':';
  }
  return atStart;
}

}  // namespace

CodeMatch MatchCode(std::string_view text, std::string_view source, std::size_t pos, bool atStatementStart,
                    const char* caseFree) {
  const char* out = text.data();
  const std::size_t n = text.size();
  const char* in = source.data();
  const std::size_t size = source.size();
  bool atStart = atStatementStart;
  std::size_t at = LeadingSpaces(out, n);
  while (true) {
    // Bytes copied as they were, matched whole.
    const std::size_t run = EqualPrefix(out + at, in + pos, std::min(n - at, size - pos));
    if (run != 0) {
      atStart = AtStartAfter(out + at, run, atStart);
      at += run;
      pos += run;
    }
    // A keyword's letter in the other case.
    if (caseFree != nullptr && at < n && pos < size && caseFree[pos] != 0 && (out[at] ^ in[pos]) == 0x20 &&
        IsAsciiLetter(in[pos])) {
      atStart = false;
      ++at;
      ++pos;
      continue;
    }
    // Where the two differ, bytes that may come and go are passed over.
    const std::size_t stoppedAt = at;
    const std::size_t stoppedPos = pos;
    while (at < n && IsPassedOver(out[at])) ++at;
    if (at == n) break;
    // A colon passed over here is followed by code, or by a fault: the
    // run that comes next decides whether a statement starts.
    while (pos < size && IsPassedOver(in[pos])) ++pos;
    // Code against other code, or code against the source's end.
    if (at == stoppedAt && pos == stoppedPos) return {false, pos, atStart};
  }
  return {true, pos, atStart};
}


void OutputGuard::KeepSourceLine() {
  if (source_.data() == kept_.data()) return;
  kept_.assign(source_);
  source_ = kept_;
}

void OutputGuard::SkipIgnored() {
  // In locals: the members would be stored back at every byte.
  const char* source = source_.data();
  const std::size_t size = source_.size();
  std::size_t pos = pos_;
  bool atStart = atStatementStart_;
  while (pos < size && IsPassedOver(source[pos])) {
    if (source[pos] == ':') atStart = true;
    ++pos;
  }
  pos_ = pos;
  atStatementStart_ = atStart;
}

// The loop drops a statement that is exactly the nesting marker and writes
// its own marker afresh. Such a statement is a comment, so it runs to the end
// of the line, and it can only be missing between two output lines.
void OutputGuard::SkipDroppedMarker() {
  if (!atStatementStart_ || source_.size() - pos_ < kNestingMarker.size()) return;
  // The rest of the line, less its trailing blanks, is the marker.
  std::size_t end = source_.size();
  while (end > pos_ && IsBlank(source_[end - 1])) --end;
  if (end - pos_ == kNestingMarker.size() && source_.substr(pos_, kNestingMarker.size()) == kNestingMarker) {
    pos_ = source_.size();
  }
}

std::size_t OutputGuard::SkippedStart() const {
  std::size_t at = 0;
  while (at < source_.size() && IsPassedOver(source_[at])) ++at;
  return at;
}

bool OutputGuard::TakeLineNumber(std::string_view text) {
  std::size_t end = pos_;
  while (end < source_.size() && IsDigit(source_[end])) ++end;
  if (end == pos_) return false;
  if (end < source_.size() && source_[end] == '.') {
    // A decimal label (QB64's "3.1") stands on its line byte for byte, its
    // full stop and every zero included.
    std::size_t labelEnd = end + 1;
    while (labelEnd < source_.size() && IsDigit(source_[labelEnd])) ++labelEnd;
    if (IsLabelLineFor(source_.substr(pos_, labelEnd - pos_), text)) {
      pos_ = labelEnd;
      return true;
    }
  }
  if (!IsNumberLineFor(source_.substr(pos_, end - pos_), text)) return false;
  // What follows stays at a statement's start: it is laid out as a
  // statement of its own.
  pos_ = end;
  return true;
}


void OutputGuard::WriteLine(std::string_view text) {
  if (next_ != nullptr) next_->WriteLine(text);
  Check(text);
}

void OutputGuard::WriteMarker() {
  if (next_ != nullptr) next_->WriteMarker();
  Check(kNestingMarker);
}

void OutputGuard::Check(std::string_view text) {
  if (wholeLines_) [[unlikely]] {
    CheckWholeLine(text);
    return;
  }
  if (continuations_) {
    outputGoesOn_ = HowLineGoesOn(text);
    if (text != kNestingMarker) segmentStart_ = pos_;
  }
  if (faultLine_ != 0 || text == kNestingMarker) return;
  SkipIgnored();
  const std::size_t beforeMarker = pos_;
  SkipDroppedMarker();
  if (pos_ != beforeMarker) {
    // A line written whole as it stands keeps a marker statement it holds
    // (":'<<<...").
    const CodeMatch kept = MatchCode(text, source_, beforeMarker, atStatementStart_, CaseFree());
    if (kept.ok) {
      pos_ = kept.pos;
      atStatementStart_ = kept.atStatementStart;
      return;
    }
  }
  if (IsNumberShaped(text)) {
    if (TakeLineNumber(text)) return;
    // A line written whole as it stands (between "tavlo: off" and "on", or
    // in a block comment) may only look like a line-number line: " + ".
    if (pos_ == SkippedStart() && text == source_) {
      pos_ = source_.size();
      return;
    }
    Fault();
    return;
  }
  const CodeMatch match = MatchCode(text, source_, pos_, atStatementStart_, CaseFree());
  pos_ = match.pos;
  if (!match.ok) {
    Fault();
    return;
  }
  atStatementStart_ = match.atStatementStart;
}

void OutputGuard::WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                               std::string_view comment) {
  if (next_ != nullptr) next_->WriteLaidOut(before, code, after, comment);
  CheckLaidOut({}, before, code, after, comment);
}

void OutputGuard::CheckBuilt(std::string_view text, std::size_t size, std::size_t before, std::string_view code,
                             std::size_t after, std::string_view comment) {
  if (text.empty() && size != 0) {
    // The buffer only grows, to the longest line so far, and is filled in place.
    if (laidOut_.size() < size + kWriteSlack) laidOut_.resize(size + kWriteSlack);
    PutLaidOut(laidOut_.data(), before, code, after, comment);
    text = std::string_view(laidOut_.data(), size);
  }
  Check(text);
}

namespace {

// A line as the modern style may change it, cut into what must stay: the
// byte order mark of the first line, a leading line number (the digits
// that blanks follow) and the rest, without the blanks before either and
// those at its end that no open string holds.
struct WholeLineParts {
  bool mark = false;
  std::string_view number;
  std::string_view rest;
};

WholeLineParts WholeLineOf(std::string_view line, bool first, StringRules strings) {
  WholeLineParts parts;
  // The blank after a last CR or LF, which keeps it the line's own, is the
  // layout's (inside a string the line leaves open too).
  if (line.size() >= 2 && line.back() == ' ' && (line[line.size() - 2] == '\r' || line[line.size() - 2] == '\n')) {
    line.remove_suffix(1);
  }
  if (first && StartsWithUtf8Mark(line)) {
    parts.mark = true;
    line.remove_prefix(kUtf8Mark.size());
  }
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  line.remove_prefix(at);
  line = line.substr(0, KeptLineEnd(line, strings));
  std::size_t digits = 0;
  while (digits < line.size() && IsDigit(line[digits])) ++digits;
  if (digits != 0 && digits < line.size() && IsBlank(line[digits])) {
    parts.number = line.substr(0, digits);
    at = digits;
    while (at < line.size() && IsBlank(line[at])) ++at;
    line.remove_prefix(at);
  }
  parts.rest = line;
  return parts;
}

// Whether `out` is `in` but for the case of the letters that `caseFree`
// (a byte for each byte of `in`, or null for none) marks.
bool SameButKeywordCase(std::string_view in, std::string_view out, const char* caseFree) {
  if (caseFree == nullptr || in.size() != out.size()) return in == out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != out[i] && !(caseFree[i] != 0 && (in[i] ^ out[i]) == 0x20 && IsAsciiLetter(in[i]))) return false;
  }
  return true;
}

}  // namespace

void OutputGuard::CheckWholeLine(std::string_view text) {
  if (faultLine_ != 0 || text == kNestingMarker) return;
  if (++wholeWritten_ != 1) {
    Fault();
    return;
  }
  const WholeLineParts source = WholeLineOf(source_, lineNumber_ == 1, strings_);
  const WholeLineParts output = WholeLineOf(text, lineNumber_ == 1, strings_);
  // The keyword letters are marked for the source line's bytes from its first.
  const char* caseFree = CaseFree();
  if (caseFree != nullptr) caseFree += source.rest.data() - source_.data();
  // What the rest keeps after its last byte can only be blanks of its own.
  const std::string_view tail = text.substr(static_cast<std::size_t>(output.rest.data() - text.data()) +
                                           output.rest.size());
  bool blanksOnly = true;
  for (const char c : tail) blanksOnly = blanksOnly && IsBlank(c);
  if (source.mark != output.mark || source.number != output.number || !SameButKeywordCase(source.rest, output.rest, caseFree) ||
      !blanksOnly) {
    Fault();
  }
}

void OutputGuard::EndWholeLine() {
  if (wholeEnded_ || lineNumber_ == 0) return;
  wholeEnded_ = true;
  if (faultLine_ != 0 || wholeWritten_ == 1) return;
  if (wholeWritten_ == 0 && TrimBlanks(source_) == kNestingMarker) return;
  Fault();
}

void OutputGuard::FinishSourceLine() {
  SkipIgnored();
  SkipDroppedMarker();
  // One goes on as a statement where the other ends it.
  const bool boundsMoved = sourceGoesOn_ != outputGoesOn_ && sourceGoesOn_ != GoesOn::Joins &&
                           outputGoesOn_ != GoesOn::Joins;
  if (pos_ != source_.size() || boundsMoved) Fault();
}

OutputGuard::GoesOn OutputGuard::HowLineGoesOn(std::string_view line) const {
  if (!LineEndsInContinuation(line, strings_)) return GoesOn::No;
  const std::string_view code = TrimBlanks(SplitCode(line, strings_).code);
  const std::string_view before = TrimTrailing(code.substr(0, code.size() - 1), kBlankSet);
  return before.empty() || before.back() == ':' ? GoesOn::Joins : GoesOn::Yes;
}

void OutputGuard::SourceTail(std::string_view tail) {
  if (!inTail_) {
    EndSourceLine();
    source_ = {};  // nothing more of the last line is to come
    pos_ = 0;
    inTail_ = true;
  }
  tail_.append(tail);
  if (next_ != nullptr) next_->SourceTail(tail);
}

void OutputGuard::WriteTail(std::string_view tail) {
  if (next_ != nullptr) next_->WriteTail(tail);
  if (faultLine_ != 0) return;
  if (tail.size() > tail_.size() - tailMatched_ || std::string_view(tail_).substr(tailMatched_, tail.size()) != tail) {
    faultLine_ = lineNumber_ + 1;
    return;
  }
  tailMatched_ += tail.size();
}

bool OutputGuard::Finish() {
  EndSourceLine();
  if (faultLine_ == 0 && tailMatched_ != tail_.size()) faultLine_ = lineNumber_ + 1;
  return faultLine_ == 0;
}

std::string GuardFaultText(std::size_t line, std::string_view moduleName) {
  std::string text = "TAVLO found a fault in its own output at line ";
  text += std::to_string(line);
  text += "; ";
  text += moduleName;
  text += " is unchanged";
  return text;
}

void GuardNextSourceLine(OutputGuard& guard, LineReader& again) {
  if (guard.faultLine() != 0) return;
  guard.EndOfSourceLine();  // before the reader lets its last line go
  std::string_view line;
  bool found = false;
  try {
    found = !again.AtEnd() && again.ReadLine(line) == ReadStatus::Ok;
  } catch (const RuntimeError&) {
    found = false;
  }
  if (found) {
    guard.SourceLine(line);
  } else {
    guard.SourceLineLost();
  }
}

}  // namespace tavlo
