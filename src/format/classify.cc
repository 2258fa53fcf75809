#include "format/classify.h"

#include "text/text.h"

namespace tavlo {
namespace {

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

}  // namespace

void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind) {
  if (!code.empty() && code[0] == '$') return;  // a metacommand is an ordinary statement
  const std::size_t n = firstWord.size();
  // A word ending in a colon is no keyword.
  if (n != 0 && firstWord[n - 1] == ':') {
    kind = StatementKind::Label;
    return;
  }
  // Every keyword has two to eight letters; the word is compared in upper
  // case with those of its length.
  if (n < 2 || n > 8) return;
  char upperWord[8];
  for (std::size_t i = 0; i < n; ++i) upperWord[i] = UpperByte(firstWord[i]);
  const std::string_view word(upperWord, n);
  switch (n) {
    case 2:
      if (word == "DO") {
        kind = StatementKind::Open;
      } else if (word == "IF") {
        kind = EndsWithUpper(code, "THEN") ? StatementKind::Open : StatementKind::Plain;
      }
      break;
    case 3:
      if (word == "DEF") {
        if (code.find('=') != std::string_view::npos) {
          kind = StatementKind::Plain;
        } else if (!ContainsUpper(code, " SEG")) {
          kind = StatementKind::Open;
        }
      } else if (word == "END") {
        kind = EqualsUpper(code, "END") ? StatementKind::Plain : StatementKind::Close;
      } else if (word == "FOR" || word == "SUB") {
        kind = StatementKind::Open;
      }
      break;
    case 4:
      if (word == "ELSE" || word == "CASE") {
        kind = StatementKind::Middle;
      } else if (word == "TYPE") {
        kind = StatementKind::Open;
      } else if (word == "NEXT" || word == "LOOP" || word == "WEND") {
        kind = StatementKind::Close;
      }
      break;
    case 5:
      if (word == "WHILE") kind = StatementKind::Open;
      break;
    case 6:
      if (word == "ELSEIF") {
        kind = StatementKind::Middle;
      } else if (word == "SELECT") {
        kind = StatementKind::Open;
      }
      break;
    case 8:
      if (word == "FUNCTION") kind = StatementKind::Open;
      break;
    default:
      break;
  }
}

}  // namespace tavlo
