#include "driver/output_guard.h"

#include "format/lexing.h"
#include "text/number_text.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {

// Bytes that may come and go between a source line and its output.
bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == ':' || c == '\0'; }

// Up to this many significant digits a line number is written digit for
// digit, so the digits themselves are compared; longer runs lose precision
// on the way through a double and are compared as the loop writes them.
constexpr std::size_t kExactDigits = 15;

// True when `text` is the line-number line made from the digit run `digits`.
bool IsNumberLineFor(std::string_view digits, std::string_view text) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  const std::string_view significant = digits.substr(zeros);
  if (significant.empty()) return false;  // 0 is no line number
  if (significant.size() <= kExactDigits) {
    return text.size() == significant.size() + 2 && text.front() == ' ' && text.back() == ' ' &&
           text.substr(1, significant.size()) == significant;
  }
  // A run too large for a double cannot have been a line number: the loop
  // would have stopped on it.
  try {
    return text == numberText(numericValue(digits));
  } catch (const RuntimeError&) {
    return false;
  }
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

}  // namespace

void OutputGuard::SourceLine(std::string_view line) {
  EndSourceLine();
  ++lineNumber_;
  source_.assign(line);
  pos_ = 0;
  trimmedEnd_ = source_.size();
  while (trimmedEnd_ > 0 && IsBlank(source_[trimmedEnd_ - 1])) --trimmedEnd_;
  atStatementStart_ = true;
  next_.SourceLine(line);
}

void OutputGuard::SkipIgnored() {
  while (pos_ < source_.size() && IsIgnored(source_[pos_])) {
    if (source_[pos_] == ':') atStatementStart_ = true;
    ++pos_;
  }
}

// The loop drops a statement that is exactly the nesting marker and writes
// its own marker afresh. Such a statement is a comment, so it runs to the end
// of the line, and it can only be missing between two output lines.
void OutputGuard::SkipDroppedMarker() {
  if (atStatementStart_ && trimmedEnd_ >= pos_ && trimmedEnd_ - pos_ == kNestingMarker.size() &&
      std::string_view(source_).substr(pos_, kNestingMarker.size()) == kNestingMarker) {
    pos_ = source_.size();
  }
}

bool OutputGuard::TakeLineNumber(std::string_view text) {
  std::size_t end = pos_;
  while (end < source_.size() && IsDigit(source_[end])) ++end;
  if (end == pos_ || !IsNumberLineFor(std::string_view(source_).substr(pos_, end - pos_), text)) return false;
  // What follows stays at a statement's start: it is laid out as a
  // statement of its own.
  pos_ = end;
  return true;
}

void OutputGuard::WriteLine(std::string_view text) {
  next_.WriteLine(text);
  if (faultLine_ != 0 || text == kNestingMarker) return;
  SkipIgnored();
  SkipDroppedMarker();
  if (IsNumberShaped(text)) {
    if (!TakeLineNumber(text)) Fault();
    return;
  }
  // The hot loop of the guard: one pass over both lines, kept in locals.
  const char* source = source_.data();
  const std::size_t size = source_.size();
  std::size_t pos = pos_;
  bool atStart = atStatementStart_;
  for (char c : text) {
    if (IsIgnored(c)) continue;
    while (pos < size && IsIgnored(source[pos])) {
      if (source[pos] == ':') atStart = true;
      ++pos;
    }
    if (pos == size || source[pos] != c) {
      pos_ = pos;
      Fault();
      return;
    }
    ++pos;
    atStart = false;
  }
  pos_ = pos;
  atStatementStart_ = atStart;
}

void OutputGuard::EndSourceLine() {
  if (lineNumber_ == 0 || faultLine_ != 0) return;
  SkipIgnored();
  SkipDroppedMarker();
  if (pos_ != source_.size()) Fault();
}

bool OutputGuard::Finish() {
  EndSourceLine();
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

}  // namespace tavlo
