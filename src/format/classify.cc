/*
 * Decides from a statement's leading keyword whether it opens, closes or divides a block, is a
 * label, or leaves the nesting alone. ClassifyStatement runs its cheap tests first, then looks the
 * keyword up in kQbTable and lets KindOfRow settle the cases that depend on the rest of the code.
 * Its early returns leave `kind` untouched, so the caller must pass it in as Plain. MayMoveLevel
 * sees the keyword alone and so answers only "may".
 */
#include "format/classify.h"

#include <cstdint>

#include "format/lexing.h"
#include "text/text.h"

namespace tavlo {
namespace {

// The pattern must be in upper case already; the text may be in any case.
bool ContainsUpper(std::string_view text, std::string_view upperPattern) {
  if (upperPattern.size() > text.size()) return false;
  for (std::size_t i = 0; i + upperPattern.size() <= text.size(); ++i) {
    if (EqualsUpper(text.substr(i, upperPattern.size()), upperPattern)) return true;
  }
  return false;
}

bool EndsWithUpper(std::string_view text, std::string_view upperPattern) {
  return text.size() >= upperPattern.size() &&
         EqualsUpper(text.substr(text.size() - upperPattern.size()), upperPattern);
}

bool IsTypeMark(char c) { return c == '$' || c == '%' || c == '&' || c == '!' || c == '#'; }

}  // namespace

std::string_view KeywordOf(std::string_view code) {
  std::size_t n = 0;
  while (n < code.size() && IsNameByte(code[n])) ++n;
  if (n < code.size() && IsTypeMark(code[n])) return {};
  return code.substr(0, n);
}

std::string_view NextWordAt(std::string_view code, std::size_t& from) {
  while (from < code.size() && IsBlank(code[from])) ++from;
  const std::size_t start = from;
  while (from < code.size() && IsNameByte(code[from])) ++from;
  return code.substr(start, from - start);
}

StatementKind KindOfRow(const DialectTable& table, const BlockWord* row, std::string_view code,
                        std::size_t keywordSize) {
  using K = StatementKind;
  if (row == nullptr) return K::Plain;
  const std::size_t n = keywordSize;
  switch (row->kind) {
    case KeywordClass::Opens:
      return K::Open;
    case KeywordClass::If:
      // A THEN with anything after it, even a colon, is not at the end, so the code must come in
      // trimmed.
      return EndsWithUpper(code, "THEN") ? K::Open : K::Plain;
    case KeywordClass::Def: {
      // An "=" marks the one-line form, as in "DEF FNA(X) = X * 2", which has no END DEF to wait
      // for.
      if (code.find('=') != std::string_view::npos) return K::Plain;
      std::size_t after = n;
      // The second test catches a SEG that a tab parts from DEF, which " SEG" with its space
      // misses.
      if (ContainsUpper(code, " SEG") || EqualsUpper(NextWordAt(code, after), "SEG")) return K::Plain;
      return K::Open;
    }
    case KeywordClass::End: {
      std::size_t after = n;
      // END alone gives an empty word and "END 1" gives "1"; neither closes a block.
      return HasRole(table, NextWordAt(code, after), kAfterEnd) ? K::Close : K::Plain;
    }
    case KeywordClass::Type:
    case KeywordClass::NewType:
      // The blank tells a declaration from a use such as "type(0, 3, 12)"; TYPE alone stops at the
      // size test, before the byte is read.
      return n < code.size() && IsBlank(code[n]) ? K::Open : K::Plain;
    case KeywordClass::Divides:
      return K::Middle;
    case KeywordClass::Closes:
      return K::Close;
    default:
      break;
  }
  return K::Plain;
}

bool MayMoveLevel(std::string_view keyword) {
  const BlockWord* const row = WordIn(kQbTable, keyword);
  // A dividing word such as ELSE leaves the level after it as it was before.
  return row != nullptr && dialect_words::MayMove(row->kind) && row->kind != KeywordClass::Divides;
}

void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind) {
  if (!code.empty() && code[0] == '$') return;  // a metacommand is an ordinary statement
  const std::size_t n = firstWord.size();
  // A word ending in a colon is a label, unless it is a statement that
  // stands alone with its colon.
  if (n != 0 && firstWord[n - 1] == ':' && !HasRole(kQbTable, firstWord.substr(0, n - 1), kLone)) {
    kind = StatementKind::Label;
    return;
  }
  if (!MayBeginWithBlockKeyword(code)) return;
  // The keyword is no longer than the table's longest and starts with a
  // letter; a longer run is no keyword, whatever follows it.
  const std::size_t longest = kQbTable.longestMover;
  // The run may go one byte past the longest keyword, which is enough to reject a long name
  // without reading all of it: were the longest 8, the count would stop at 9.
  std::size_t run = 0;
  while (run < code.size() && run <= longest && IsNameByte(code[run])) ++run;
  if (run < 2 || run > longest || !IsAsciiLetter(code[0])) return;
  if (run < code.size() && IsTypeMark(code[run])) return;
  // A word that only shares its first two bytes with a keyword has no row here and comes out
  // Plain.
  kind = KindOfRow(kQbTable, WordIn(kQbTable, code.substr(0, run)), code, run);
}

}  // namespace tavlo
