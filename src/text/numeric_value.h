#pragma once

#include <cstdint>
#include <string_view>

namespace tavlo {

/// Reads a number from the front of `text` as BASIC's VAL does: leading
/// spaces, TABs and LFs skipped; "&H"/"&O"/"&" radix forms read as 16-bit
/// values unless a trailing "&" follows; decimal numbers with blanks skipped
/// anywhere inside, "E"/"D" exponents and at most 18 significant digits,
/// rounded to the nearest double. Trailing text is ignored; no digits give 0.
/// "10 E5" gives 1000000, "&HFFFF" gives -1. A wrong type mark ("1.5%") is
/// "Type mismatch"; a magnitude at or beyond the largest double is "Overflow".
double numericValue(std::string_view text);

/// Rounds to the nearest integer, ties to even (2.5 gives 2, 3.5 gives 4);
/// a result outside -32768..32767 is "Overflow".
std::int16_t toSetting(double number);

/// The 16-bit wrap of BASIC's integer counts (the settings, the level and
/// what is made of them): the low 16 bits of `value`, as a signed count.
inline std::int16_t Wrap(int value) { return static_cast<std::int16_t>(value); }

}  // namespace tavlo
