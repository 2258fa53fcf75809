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

  auto is = [&](std::string_view keyword) { return EqualsUpper(firstWord, keyword); };
  if (is("DEF")) {
    if (code.find('=') != std::string_view::npos) {
      kind = StatementKind::Plain;
    } else if (!ContainsUpper(code, " SEG")) {
      kind = StatementKind::Open;
    }
  } else if (is("ELSE") || is("ELSEIF") || is("CASE")) {
    kind = StatementKind::Middle;
  } else if (is("END")) {
    kind = EqualsUpper(code, "END") ? StatementKind::Plain : StatementKind::Close;
  } else if (is("FOR") || is("DO") || is("SELECT") || is("SUB") || is("FUNCTION") || is("TYPE") ||
             is("WHILE")) {
    kind = StatementKind::Open;
  } else if (is("IF")) {
    kind = EndsWithUpper(code, "THEN") ? StatementKind::Open : StatementKind::Plain;
  } else if (is("NEXT") || is("LOOP") || is("WEND")) {
    kind = StatementKind::Close;
  }
  if (!firstWord.empty() && firstWord.back() == ':') kind = StatementKind::Label;
}

}  // namespace tavlo
