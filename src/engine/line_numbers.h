#pragma once

// The line numbers and labels that begin a statement, as the line loop
// reads them: pure functions on the statement's bytes, inline, since the
// loop asks of every statement whether its code begins with one.

#include <cstddef>
#include <string_view>

#include "format/dialect.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
#include "text/number_text.h"
#include "text/numeric_value.h"
#include "text/text.h"

namespace tavlo {

/// "Again" in "Again: x = x + 1": a letter, then letters, digits and full stops,
/// and no statement that stands alone in `dialect`.
inline bool IsLabelWord(std::string_view statement, Dialect dialect) {
  const std::string_view word = TrimBlanks(statement);
  if (word.empty() || !IsAsciiLetter(word[0])) return false;
  for (char c : word) {
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '.') return false;
  }
  return !IsLoneStatement(word, dialect);
}

/// The length of the run of digits that `text` begins with.
inline std::size_t DigitRun(std::string_view text) {
  std::size_t q = 0;
  while (q < text.size() && IsDigit(text[q])) ++q;
  return q;
}

/// Whether the run of digits `digits` is a line number: its value, written as
/// a line number is written, gives back its digits after its leading zeros,
/// so that the number line stands for exactly the digits it was cut from.
/// "00200" is one (" 200 "); "0", "9007199254740993" (" 9007199254740992 ")
/// and "99999999999999999999" (" 1D+20 ") are not. `line` is then the
/// number line.
inline bool IsLineNumber(std::string_view digits, Text& line) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  const std::size_t significant = digits.size() - zeros;
  // Written out plainly a whole number has at most 16 digits; a longer run
  // never comes back as it was.
  if (significant == 0 || significant > 16) return false;
  if (significant <= 15) {
    // A double holds the value exactly, and a whole number below 10^16 is
    // written digit for digit: the line is the digits between two blanks.
    line.assign(1, ' ');
    line.append(digits.substr(zeros));
    line.push_back(' ');
    return true;
  }
  line = numberText(numericValue(digits));
  return line.size() == significant + 2 && std::string_view(line).substr(1, significant) == digits.substr(zeros);
}

/// QB64: the length of the decimal line label that `code` begins with, a
/// number holding one full stop ("3.1 END SUB", "2.", "0.5"), or 0 for none:
/// digits, the full stop and maybe more digits, then the end of the code, a
/// blank or a colon. Its line, a blank, the label's own bytes and a blank
/// (" 3.1 "), must stay within the bound of a text.
inline std::size_t DecimalLabelRun(std::string_view code) {
  const std::size_t whole = DigitRun(code);
  if (whole == 0 || whole == code.size() || code[whole] != '.') return 0;
  const std::size_t run = whole + 1 + DigitRun(code.substr(whole + 1));
  if (run < code.size() && !IsBlank(code[run]) && code[run] != ':') return 0;
  return run + 2 <= kMaxText ? run : 0;
}

/// The same when only the answer counts.
inline bool IsLineNumber(std::string_view digits) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  // Up to 15 digits are a whole number a double holds exactly.
  if (digits.size() <= 15) return zeros < digits.size();
  Text line;
  return IsLineNumber(digits, line);
}

}  // namespace tavlo
