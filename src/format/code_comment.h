#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/text.h"

namespace tavlo {

/// A statement cut into its code and its comment, both trimmed of blanks.
struct CodeAndComment {
  std::string_view code;
  std::string_view comment;
};

/// Finds where the comment of `statement` starts, reading it left to right:
/// a double quote opens a string up to the next one, and outside strings the
/// first apostrophe or REM keyword (any case) starts the comment. A
/// metacommand has no comment. `PRINT "it's" ' a "quote` gives the code
/// `PRINT "it's"` and the comment `' a "quote`.
CodeAndComment SplitCode(std::string_view statement);

/// The code's first word: up to its first space (a TAB does not end it).
/// The word is mostly a keyword of a few letters: eight bytes are looked at
/// at once, without a library call.
inline std::string_view FirstWordOf(std::string_view code) {
  const std::size_t size = code.size();
  const char* p = code.data();
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    for (; n + 8 <= size; n += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + n, 8);
      // A space becomes a zero byte; the lowest byte flagged is the first
      // zero byte, as a borrow only ever runs above one.
      const std::uint64_t x = word ^ (kOnes * ' ');
      const std::uint64_t zeros = (x - kOnes) & ~x & kHighs;
      if (zeros != 0) return code.substr(0, n + static_cast<std::size_t>(__builtin_ctzll(zeros)) / 8);
    }
  }
  while (n < size && p[n] != ' ') ++n;
  return code.substr(0, n);
}

/// Cuts `statement` into its trimmed code and comment and takes the code's
/// upper-cased first word; all three change in place:
/// "next ' loop" leaves "next", "' loop" and "NEXT".
void SplitCodeComment(Text& statement, Text& comment, Text& firstWord);

}  // namespace tavlo
