#pragma once

#include <cstddef>
#include <string_view>

namespace tavlo {

/// The byte with "a"-"z" read as "A"-"Z"; every other byte as it is.
inline char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

/// True when `a` and `b` are equal once "a"-"z" are read as "A"-"Z";
/// `upperPattern` must already be upper case.
inline bool EqualsUpper(std::string_view a, std::string_view upperPattern) {
  if (a.size() != upperPattern.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(a[i]) != upperPattern[i]) return false;
  }
  return true;
}

/// "A"-"Z" and "a"-"z"; "0"-"9".
constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace tavlo
