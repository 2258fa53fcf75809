#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/dialect_table.h"

namespace tavlo {

/// How a statement moves the nesting of blocks.
enum class StatementKind : std::int16_t { Middle = -2, Close = -1, Plain = 0, Open = 1, Label = 2 };

/// The keyword of a trimmed code: its leading run of letters, digits, "_"
/// and ".", in the code's own case. A run that a type mark ($ % & ! #)
/// follows is a variable and gives no keyword: "FOR\ti = 1" gives "FOR",
/// "WHILE(x)" gives "WHILE", "END$ = x" gives "".
std::string_view KeywordOf(std::string_view code);

/// The word that follows position `from` of `code` after blanks: its run of
/// letters, digits, "_" and "."; `from` moves past it. "END  IF" from 3
/// gives "IF".
std::string_view NextWordAt(std::string_view code, std::size_t& from);

/// False when `code` begins with no word of QuickBASIC's table that may
/// move or divide the nesting, by its first two bytes: such a word has two
/// bytes at least (other bytes may share a pair's index; they are only
/// looked at further).
inline bool MayBeginWithBlockKeyword(std::string_view code) {
  if (code.size() < 2) return false;
  const unsigned index = dialect_words::PairIndex(code[0], code[1]);
  return (kQbTable.pairs[index >> 5] >> (index & 31) & 1u) != 0;
}

/// True when ClassifyStatement finds the statement `Plain` by the first two
/// bytes of its code and the last of its first word alone: they begin no
/// keyword of a block, and the word ends in no colon. The common statement.
inline bool IsPlainAtOnce(std::string_view code, std::string_view firstWord) {
  return !code.empty() && !firstWord.empty() && firstWord.back() != ':' && !MayBeginWithBlockKeyword(code);
}

/// Sets `kind` from the statement's trimmed code and its first word (the
/// code up to its first space), both in any case, by QuickBASIC's table
/// (kQbTable). The keyword (KeywordOf) decides: FOR, DO, SELECT, SUB,
/// FUNCTION, WHILE, TYPE with a blank after it, a block IF (THEN as the code's last four bytes) and a multi-line DEF
/// open a block; NEXT, LOOP, WEND and END before IF, SELECT, SUB, FUNCTION,
/// DEF or TYPE close one; ELSE, ELSEIF and CASE divide one. A first word
/// ending in ":" is a label unless the word before the colon is a statement
/// that stands alone ("DO:" opens). A metacommand and anything else, END
/// alone or "END 1" included, are `Plain`. `kind` comes in as `Plain`.
void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind);

/// The kind a statement takes from the classes every dialect reads alike
/// (Opens, If, Def, End, Type, Divides, Closes) when `row` is the row in
/// `table` of its keyword, the first `keywordSize` bytes of `code`: FOR
/// opens, IF opens before a THEN that ends the code, END closes before a
/// word of the table's kAfterEnd... Plain for no row and for any other class.
StatementKind KindOfRow(const DialectTable& table, const BlockWord* row, std::string_view code,
                        std::size_t keywordSize);

/// True when `keyword` (any case) may make its statement open or close a
/// block in QuickBASIC: a code whose kind is Open or Close has one of these
/// keywords, and any other keyword leaves the level as it is.
bool MayMoveLevel(std::string_view keyword);

}  // namespace tavlo
