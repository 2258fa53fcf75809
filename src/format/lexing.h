#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace tavlo {

/// The blank set of source text: space and TAB.
inline constexpr std::string_view kBlankSet = " \t";

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

/// The bytes that continue a name, a flag for each of the 256.
inline constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c) {
    bytes[c] = IsAsciiLetter(static_cast<char>(c)) || IsDigit(static_cast<char>(c)) || c == '_' || c == '.';
  }
  return bytes;
}();

/// Bytes that continue a name: a keyword touching one of them is part of a
/// name. Looked up, as the words of every statement are read byte by byte.
inline bool IsNameByte(char c) { return kNameBytes[static_cast<unsigned char>(c)]; }

/// `text` without the blanks at either end.
inline std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

/// True when the keyword REM, in any case, starts at `pos` of the statement
/// that begins at `start`: no name byte follows it, and none stands right
/// before it, unless all the statement holds before it, after its blanks, is
/// digits (a line number written against its REM). "x = 1 rem note" at 6 and
/// "10REM old: x" at 2 are; "PREMIUM" at 1, "REMAINDER" at 0 and "x1REM"
/// at 2 are not.
inline bool IsRemAt(std::string_view text, std::size_t pos, std::size_t start = 0) {
  if (pos + 3 > text.size()) return false;
  if (UpperByte(text[pos]) != 'R' || UpperByte(text[pos + 1]) != 'E' || UpperByte(text[pos + 2]) != 'M') return false;
  if (pos + 3 < text.size() && IsNameByte(text[pos + 3])) return false;
  if (pos > start && IsNameByte(text[pos - 1])) {
    // Looked at from the REM back, so that the digits before each REM of a
    // statement are read once.
    std::size_t k = pos;
    while (k > start && IsDigit(text[k - 1])) --k;
    if (k == pos) return false;
    while (k > start && IsBlank(text[k - 1])) --k;
    return k == start;
  }
  return true;
}

/// True when the four bytes ending at `pos` spell THEN in any case.
inline bool EndsThenAt(std::string_view text, std::size_t pos) {
  return pos >= 3 && UpperByte(text[pos]) == 'N' && UpperByte(text[pos - 1]) == 'E' &&
         UpperByte(text[pos - 2]) == 'H' && UpperByte(text[pos - 3]) == 'T';
}

}  // namespace tavlo
