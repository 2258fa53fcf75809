#pragma once

#include <cstdint>
#include <string_view>

namespace tavlo {

/// How a statement moves the nesting of blocks.
enum class StatementKind : std::int16_t { Middle = -2, Close = -1, Plain = 0, Open = 1, Label = 2 };

/// Sets `kind` from the statement's first word and its trimmed code, both in
/// any case: FOR, DO, SELECT, SUB, FUNCTION, TYPE, WHILE, a block IF (THEN as
/// the code's last four bytes) and a multi-line DEF open a block; NEXT, LOOP,
/// WEND and END with a word after it close one; ELSE, ELSEIF and CASE divide
/// one; a first word ending in ":" is a label; a metacommand and anything
/// else, END alone included, are `Plain`. `kind` comes in as `Plain`.
void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind);

}  // namespace tavlo
