/*
 * Reads a module's bytes once, keeping track of whether it is in a string, in a comment or at the
 * start of a statement. The first nonblank byte of a statement has the text from there on tested
 * for whole words, while marks that can stand anywhere in code are tested byte by byte. Both tests
 * only ever set flags, and the answer is chosen after the last byte, so the order of the finds
 * does not matter.
 */
#include "format/dialect_hint.h"

#include <cstddef>

namespace tavlo {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordByte(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

// True when `text` begins with the word `word` (given in upper case), in
// any case, followed by no byte of a word.
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  // The byte behind the word decides: `Namespaces` fails at its `s`, while `Namespace` passes
  // before a blank or at the end of the text.
  return text.size() == word.size() || !IsWordByte(text[word.size()]);
}

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

struct Counts {
  bool freeBasic = false;
  bool qb64 = false;
};

// What the statement that begins `text` (blanks before it skipped) says.
void LookAtStatement(std::string_view text, Counts& counts) {
  if (text.empty()) return;
  if (text[0] == '$' && text.size() > 1 && IsLetter(text[1])) counts.qb64 = true;
  if (text[0] == '#' && StartsWithWord(SkipBlanks(text.substr(1)), "INCLUDE")) counts.freeBasic = true;
  if (StartsWithWord(text, "NAMESPACE")) counts.freeBasic = true;
  // Only spaces and tabs are skipped, so an ENUM on the next line does not count; the first test
  // ensures the three bytes that `substr` drops.
  if (StartsWithWord(text, "END") && StartsWithWord(SkipBlanks(text.substr(3)), "ENUM")) counts.freeBasic = true;
}

}  // namespace

std::optional<Dialect> DialectItLooksLike(std::string_view module) {
  Counts counts;
  bool inString = false;
  bool inComment = false;
  bool statementStart = true;
  for (std::size_t i = 0; i < module.size(); ++i) {
    const char c = module[i];
    if (c == '\n' || c == '\r') {
      // A line end closes an open string or comment. A `/'` comment may run on over more lines,
      // but by then `freeBasic` is set and the answer settled.
      inString = inComment = false;
      statementStart = true;
      continue;
    }
    if (inComment) continue;
    if (inString) {
      if (c == '"') inString = false;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (statementStart) {
      // Cleared before the byte itself is looked at below, so that a colon here can set it again
      // and the underscore of `_LIMIT` is still seen.
      statementStart = false;
      const std::string_view rest = module.substr(i);
      if (StartsWithWord(rest, "REM")) {
        inComment = true;
        continue;
      }
      LookAtStatement(rest, counts);
    }
    if (c == '"') {
      inString = true;
    } else if (c == '\'') {
      if (i > 0 && module[i - 1] == '/') counts.freeBasic = true;
      inComment = true;
    } else if (c == ':') {
      statementStart = true;
    } else if (c == '_' && i + 1 < module.size() && IsLetter(module[i + 1]) &&
               (i == 0 || !IsWordByte(module[i - 1]))) {
      counts.qb64 = true;
    }
  }
  if (counts.freeBasic) return Dialect::Fb;
  if (counts.qb64) return Dialect::Qb64;
  return std::nullopt;
}

std::string_view DialectTitle(Dialect dialect) {
  switch (dialect) {
    case Dialect::Qb64:
      return "QB64";
    case Dialect::Fb:
      return "FreeBASIC";
    case Dialect::Qb:
      break;
  }
  return "QuickBASIC";
}

}  // namespace tavlo
