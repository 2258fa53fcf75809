#pragma once

#include <optional>
#include <string_view>

#include "format/dialect.h"

namespace tavlo {

/// The dialect a module's words say it is written in, when they hold words
/// that QuickBASIC has not: FreeBASIC for `#include`, `Namespace`, `End
/// Enum` or a `/'` comment, else QB64 for a `$` metacommand standing as a
/// statement (`$CONSOLE`) or a word beginning with `_` and a letter
/// (`_RGB`). Strings and comments are passed over. nullopt when the module
/// holds none of them. One pass over the bytes, nothing kept.
std::optional<Dialect> DialectItLooksLike(std::string_view module);

/// "FreeBASIC", "QB64" or "QuickBASIC".
std::string_view DialectTitle(Dialect dialect);

}  // namespace tavlo
