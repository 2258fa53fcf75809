#pragma once

#include "text/text.h"

namespace tavlo {

/// Writes a number as a line number is echoed: a sign place (space or "-"),
/// 16 significant digits with halves rounded up and trailing zeros dropped,
/// plain up to 16 digits ("1000000000000000", ".0001") and otherwise with a
/// "D" exponent ("1D+16", "1.5D-16"), then one space. 10 gives " 10 ".
Text numberText(double number);

}  // namespace tavlo
