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

}  // namespace tavlo
