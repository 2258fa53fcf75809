#pragma once

#include <cstddef>
#include <string_view>

#include "format/dialect.h"
#include "format/dialect_table.h"
#include "text/text.h"

namespace tavlo {

/// For the output guard under a keyword case: which letters of each source
/// line belong to a keyword of the dialect, and so may come out in another
/// case. It reads the source lines itself, in order, without the line
/// loop's cut or the keyword caser: strings (FreeBASIC's escaped ones
/// too), comments ("'", REM, FreeBASIC's block comments, which go on over
/// lines) and DATA items (to the colon that no string holds, and on over a
/// line continued with "_") hold none; nor does a word with a type mark
/// its keyword does not take ("len%"; a "$" is part of the keywords that
/// have it, "LEFT$"), a member after ".", a QuickBASIC name with a "." in
/// it, or a number ("&HDEF", "1E5"). Every other word whose bytes, the
/// "$" of a metacommand or the "#" of a directive included, are a keyword
/// of the table in any case has its letters marked.
class KeywordLetters {
 public:
  /// Reads the lines of `dialect`.
  explicit KeywordLetters(Dialect dialect);

  /// Reads the next source line and marks its keyword letters.
  void Read(std::string_view line);

  /// A byte for each byte of the line last read: not zero where it is a
  /// letter of a keyword.
  const char* marks() const { return marks_.data(); }

 private:
  // Marks the letters of line[from, to).
  void Mark(std::string_view line, std::size_t from, std::size_t to);

  // What one reading of a line found.
  struct Pass {
    bool numberEscaped = false;  // a "!\"" right after a line number was read as an escaped string
    bool goesOn = false;         // the line goes on in the next
    bool data = false;           // it ended among DATA items
  };
  // Reads `line`, marking its keyword letters when `marking`; a "!\""
  // right after a line number opens an escaped string when `numberEscapes`.
  Pass Scan(std::string_view line, bool numberEscapes, bool marking);

  const DialectTable* table_;
  int depth_ = 0;             // FreeBASIC: the block comments open after the last line
  bool dataGoesOn_ = false;   // the last line ended among DATA items and went on
  bool lineGoesOn_ = false;   // the last line went on: this one starts no statement
  Text marks_;
};

}  // namespace tavlo
