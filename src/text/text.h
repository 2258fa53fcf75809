#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/runtime_error.h"

namespace tavlo {

/// Module text: any bytes, at most kMaxText of them. A byte is a character;
/// the only case conversion is "a"-"z" to "A"-"Z".
using Text = std::string;

inline constexpr std::size_t kMaxText = 32767;

/// Throws "Illegal function call" when a text of `length` bytes would be
/// longer than kMaxText.
inline void CheckTextLength(std::size_t length) {
  if (length > kMaxText) [[unlikely]] throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::TextLength);
}

/// The length of a text of `length` bytes once `extra` more are added;
/// over kMaxText is "Illegal function call".
inline std::size_t LengthWith(std::size_t length, std::size_t extra) {
  CheckTextLength(length + extra);
  return length + extra;
}

/// The same for `count` spaces; a negative count is "Illegal function call".
inline std::size_t LengthWithSpaces(std::size_t length, long count) {
  if (count < 0) [[unlikely]] throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::Spaces);
  return LengthWith(length, static_cast<std::size_t>(count));
}

/// Appends `tail` to `text`, keeping the length bound: "ab" + "c" is "abc";
/// a result over kMaxText bytes is "Illegal function call".
inline void Append(Text& text, std::string_view tail) {
  CheckTextLength(text.size() + tail.size());
  text.append(tail);
}

/// Appends `count` spaces to `text`; a negative count or a result over the
/// bound is "Illegal function call".
inline void AppendSpaces(Text& text, long count) {
  if (count < 0) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::Spaces);
  CheckTextLength(text.size() + static_cast<std::size_t>(count));
  text.append(static_cast<std::size_t>(count), ' ');
}

/// `count` spaces: spaces(0) is empty, spaces(-1) is "Illegal function call".
Text spaces(long count);

/// The text with "a"-"z" turned into "A"-"Z"; every other byte unchanged.
Text upper(std::string_view text);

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

/// The text without its leading, or trailing, spaces (byte 32 only; a TAB stays).
std::string_view trimSpacesLeft(std::string_view text);
std::string_view trimSpacesRight(std::string_view text);

inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace tavlo
