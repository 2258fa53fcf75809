#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/dialect.h"
#include "format/dialect_table.h"
#include "format/layout.h"
#include "text/text.h"

namespace tavlo {

/// Writes the keywords of a dialect in one case: its statements, block
/// words, operators (AND, MOD), built-in functions, QB64's "_" words and
/// metacommands, FreeBASIC's keywords and preprocessor words, as the
/// dialect's keyword table lists them. Only the case of their letters
/// changes; no byte comes or goes. `Upper` and `Lower` write every letter so,
/// `Mixed` as the table spells the word ("Print", "End If", "ElseIf",
/// "_PrintString", "ScreenRes"; FreeBASIC's preprocessor as it writes it,
/// "#include"; QB64's metacommands stay in upper case with the keywords of
/// their lines, "$CONSOLE", "$IF WIN THEN").
///
/// A suffix "$" is part of a keyword that has it: in QuickBASIC and QB64
/// LEFT$ is the keyword (written "Left$" in mixed case) and LEFT without it
/// a name; in FreeBASIC, whose keywords have no "$", "Left$" stays as it is.
///
/// Never touched: strings, comments ("'", REM, FreeBASIC's "/' ... '/"),
/// DATA items up to the colon that no string holds, and the names of the
/// program: a word that is no keyword of this dialect (one of another
/// dialect included), a keyword with a type mark it does not take
/// ("print%", "len$"), a member after "." and a name with a "." in it
/// (QuickBASIC's "left.edge"), a label ("Name:" at a statement's start,
/// unless the word stands alone as a statement, "CLS:"), the labels after
/// GOTO and GOSUB, a field of a TYPE named as a keyword ("color AS LONG"
/// at a statement's start), and a hexadecimal, octal or binary number
/// ("&HDEF").
///
/// The caser follows a module's lines in order: a FreeBASIC block comment
/// open at the end of one code goes on into the next, and so does a DATA
/// statement continued with "_" (QB64, FreeBASIC). The codes given are a
/// statement's code, or a whole line (several statements separated by
/// colons, a comment after them); a line number or a label may begin them.
/// Linear in the code's bytes; no allocation once its buffer has grown to
/// the longest code changed.
class KeywordCaser {
 public:
  KeywordCaser(Dialect dialect, KeywordCase keywordCase);

  /// Whether the caser changes anything at all: false for KeywordCase::Keep.
  bool active() const { return keywordCase_ != KeywordCase::Keep; }

  /// `code` with its keywords in the caser's case: `code` itself when no
  /// letter changes, else a view of the caser's buffer, valid until the
  /// next call.
  std::string_view Recase(std::string_view code);

  /// Forgets what the codes before left open (a block comment, a DATA
  /// statement going on), as at a module's start.
  void Reset() {
    commentDepth_ = 0;
    dataGoesOn_ = false;
  }

 private:
  // Writes the letters of the keyword `spelling` over those of the word
  // at code[at, at + spelling.size()), all in upper case when `allUpper`.
  void Write(std::string_view code, std::size_t at, std::string_view spelling, bool allUpper);

  const DialectTable& table_;
  KeywordCase keywordCase_;
  bool blockComments_;
  bool continuation_;
  StringRules strings_;
  int commentDepth_ = 0;    // FreeBASIC: the block comments open after the last code
  bool dataGoesOn_ = false;  // the last code ended inside DATA items, continued with "_"
  bool changed_ = false;     // out_ holds the code being recased
  Text out_;
};

}  // namespace tavlo
