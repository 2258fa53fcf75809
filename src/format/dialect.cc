/*
 * Maps dialect names to enum values and back, accepting any case but giving lower case.
 */
#include "format/dialect.h"

#include "text/text.h"

namespace tavlo {

std::optional<Dialect> DialectNamed(std::string_view name) {
  if (EqualsUpper(name, "QB")) return Dialect::Qb;
  if (EqualsUpper(name, "QB64")) return Dialect::Qb64;
  if (EqualsUpper(name, "FB")) return Dialect::Fb;
  return std::nullopt;
}

std::string_view DialectName(Dialect dialect) {
  switch (dialect) {
    case Dialect::Qb64:
      return "qb64";
    case Dialect::Fb:
      return "fb";
    case Dialect::Qb:
      break;
  }
  // Qb leaves the switch by its break, so every path returns.
  return "qb";
}

}  // namespace tavlo
