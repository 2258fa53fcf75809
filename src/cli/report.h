#pragma once

#include <string>

#include "text/runtime_error.h"

namespace tavlo {

/// The text that ends a run after a run-time error, both line ends included:
/// "\nOverflow in line 0 of module TAVLO    at address 0001:0203\n".
std::string ReportText(const RuntimeError& error);

/// The prompt shown after the report when the run sits at a terminal.
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

}  // namespace tavlo
