/*
 * Words the answer of DialectItLooksLike as one line: the title names the dialect to the reader,
 * the name is given for --dialect.
 */
#include "cli/dialect_hint_text.h"

#include "format/dialect_hint.h"

namespace tavlo {

std::string DialectHintText(std::string_view name, std::string_view module) {
  const std::optional<Dialect> dialect = DialectItLooksLike(module);
  if (!dialect) return "";
  return "hint: " + std::string(name) + " looks like " + std::string(DialectTitle(*dialect)) + "; try --dialect " +
         std::string(DialectName(*dialect)) + "\n";
}

}  // namespace tavlo
