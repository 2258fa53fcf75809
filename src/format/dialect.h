#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlo {

/// The BASIC a module is read as. QuickBASIC's keyword table is the
/// default; the others add to it: QB64 its line continuation, preprocessor
/// blocks and DECLARE LIBRARY, FreeBASIC those and its own blocks,
/// directives and block comments.
enum class Dialect : std::uint8_t { Qb, Qb64, Fb };

/// The dialect named "qb", "qb64" or "fb" (in any case); nullopt for any
/// other name.
std::optional<Dialect> DialectNamed(std::string_view name);

/// "qb", "qb64" or "fb".
std::string_view DialectName(Dialect dialect);

}  // namespace tavlo
