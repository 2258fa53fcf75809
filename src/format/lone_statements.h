#pragma once

#include <array>
#include <string_view>

#include "format/dialect.h"
#include "text/text.h"

namespace tavlo {

/// Statements that can stand alone as one word, so that such a word before
/// a colon is a statement and not a label: "CLS: x = 1", "DO:".
inline constexpr std::array<std::string_view, 30> kLoneStatements = {
    "BEEP",  "CLEAR",   "CLOSE", "CLS",   "CONT",   "DO",     "ELSE",  "END",       "FILES", "LOOP",
    "LPRINT", "NEXT",   "PALETTE", "PRINT", "RANDOMIZE", "RESET", "RESTORE", "RESUME", "RETURN", "RUN",
    "SHELL", "SLEEP",   "STOP",  "SYSTEM", "TROFF", "TRON",   "VIEW",  "WEND",      "WINDOW", "WRITE"};

/// True when `word`, in any case, is one of kLoneStatements.
inline bool IsLoneStatement(std::string_view word) {
  for (const std::string_view lone : kLoneStatements) {
    if (EqualsUpper(word, lone)) return true;
  }
  return false;
}

/// The same in `dialect`, which adds its block words that stand alone:
/// ENDIF, "?" (PRINT in one byte: "?:" prints an empty line), and in
/// FreeBASIC SCOPE, UNION, ENUM, ASM and TYPE ("Scope: x = 1"; a TYPE with
/// no name is an anonymous one inside another).
inline bool IsLoneStatement(std::string_view word, Dialect dialect) {
  if (IsLoneStatement(word)) return true;
  if (dialect == Dialect::Qb) return false;
  if (EqualsUpper(word, "ENDIF") || word == "?") return true;
  return dialect == Dialect::Fb && (EqualsUpper(word, "SCOPE") || EqualsUpper(word, "UNION") ||
                                    EqualsUpper(word, "ENUM") || EqualsUpper(word, "ASM") ||
                                    EqualsUpper(word, "TYPE"));
}

}  // namespace tavlo
