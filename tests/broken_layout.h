#pragma once

#include <cstdint>
#include <string_view>

#include "format/layout.h"
#include "text/text.h"

namespace tavlo {

/// A layout with a fault put in on purpose, for the tests of the output
/// guard: it lays a statement out as LayoutStatement does, then loses the
/// last byte of a result that ends in a digit ("x = 1" becomes "x = ",
/// "100" becomes "10").
inline void LayoutLosingALastDigit(std::string_view statement, const FormatSettings& settings, std::int16_t& level,
                                   Text& out) {
  LayoutStatement(statement, settings, level, out);
  if (!out.empty() && IsDigit(out.back())) out.pop_back();
}

}  // namespace tavlo
