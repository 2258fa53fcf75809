#pragma once

#include <string_view>

#include "format/dialect.h"
#include "format/dialect_table.h"

namespace tavlo {

/// True when `word`, in any case, is a statement that can stand alone as
/// one word in `dialect`, so that such a word before a colon is a statement
/// and not a label: "CLS: x = 1", "DO:". Its table's rows with kLone say
/// which: QuickBASIC's, and in the others also ENDIF and "?" (PRINT in one
/// byte: "?:" prints an empty line), and in FreeBASIC SCOPE, UNION, ENUM,
/// ASM and TYPE ("Scope: x = 1"; a TYPE with no name is an anonymous one
/// inside another).
inline bool IsLoneStatement(std::string_view word, Dialect dialect = Dialect::Qb) {
  return HasRole(TableOf(dialect), word, kLone);
}

}  // namespace tavlo
