#pragma once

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
/// The word is mostly a keyword of a few letters, found sooner by a look at
/// each byte than by a library search.
inline std::string_view FirstWordOf(std::string_view code) {
  std::size_t n = 0;
  while (n < code.size() && code[n] != ' ') ++n;
  return code.substr(0, n);
}

/// Cuts `statement` into its trimmed code and comment and takes the code's
/// upper-cased first word; all three change in place:
/// "next ' loop" leaves "next", "' loop" and "NEXT".
void SplitCodeComment(Text& statement, Text& comment, Text& firstWord);

}  // namespace tavlo
