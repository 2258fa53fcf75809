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

/// How the bytes of a string are read. `Plain`: a string runs from a double
/// quote to the next. `Escapes`, FreeBASIC's: a string opened by `!"`
/// (after no byte of a name) holds escapes, so a quote behind an odd run of
/// backslashes is one of its bytes, as is a doubled quote; `!"a\"b: c"` is
/// one string. Every other string is read as a plain one.
enum class StringRules { Plain, Escapes };

/// Finds where the comment of `statement` starts, reading it left to right:
/// a double quote opens a string up to the next one (as `rules` read it),
/// and outside strings the first apostrophe or REM keyword (any case)
/// starts the comment. A metacommand has no comment. `PRINT "it's" ' a
/// "quote` gives the code `PRINT "it's"` and the comment `' a "quote`.
CodeAndComment SplitCode(std::string_view statement, StringRules rules = StringRules::Plain);

/// The length of `line` less the blanks at its end, but for those of a
/// string that the line leaves open, which are the string's: "x = 1  "
/// gives 5, `A$ = "  ` all of it.
std::size_t KeptLineEnd(std::string_view line, StringRules rules = StringRules::Plain);

/// The code's first word: up to its first space (a TAB does not end it).
/// The word is mostly a keyword of a few letters: eight bytes, or four, are
/// looked at at once, without a library call or a loop over short codes.
inline std::string_view FirstWordOf(std::string_view code) {
  const std::size_t size = code.size();
  const char* p = code.data();
  if constexpr (std::endian::native == std::endian::little) {
    // The first space among the bytes of `word` (the first byte lowest),
    // as the byte's number, or `width` for none: a space becomes a zero
    // byte, and the lowest byte flagged is the first zero byte, as a borrow
    // only ever runs above one.
    auto firstSpace = [](auto word, std::size_t width) -> std::size_t {
      using Word = decltype(word);
      constexpr Word kOnes = static_cast<Word>(0x0101010101010101ull), kHighs = static_cast<Word>(0x8080808080808080ull);
      const Word x = word ^ static_cast<Word>(kOnes * ' ');
      const Word zeros = static_cast<Word>((x - kOnes) & ~x & kHighs);
      return zeros == 0 ? width : static_cast<std::size_t>(__builtin_ctzll(zeros)) / 8;
    };
    auto load = [p](auto word, std::size_t at) {
      std::memcpy(&word, p + at, sizeof word);
      return word;
    };
    if (size >= 8) {
      std::size_t n = 0;
      for (; n + 8 <= size; n += 8) {
        if (const std::size_t k = firstSpace(load(std::uint64_t{}, n), 8); k != 8) return code.substr(0, n + k);
      }
      // The last eight bytes: those before n hold no space.
      if (n == size) return code;
      return code.substr(0, size - 8 + firstSpace(load(std::uint64_t{}, size - 8), 8));
    }
    if (size >= 4) {
      if (const std::size_t k = firstSpace(load(std::uint32_t{}, 0), 4); k != 4) return code.substr(0, k);
      return code.substr(0, size - 4 + firstSpace(load(std::uint32_t{}, size - 4), 4));
    }
  }
  std::size_t n = 0;
  while (n < size && p[n] != ' ') ++n;
  return code.substr(0, n);
}

}  // namespace tavlo
