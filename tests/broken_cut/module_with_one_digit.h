#pragma once

#include <cstddef>
#include <string>

namespace tavlo {

/// A module of `lines` CR LF lines, lone statements, statements cut at
/// colons and comments, where only line `digitLine` (from 1; 0 for none) has
/// a code that ends in a digit, so that only it loses a byte to the broken
/// cut. Comments that end in digits are left whole by the cut.
inline std::string ModuleWithOneDigitAt(std::size_t digitLine, std::size_t lines) {
  std::string module;
  for (std::size_t line = 1; line <= lines; ++line) {
    module += line == digitLine ? "total = 9"
              : line % 4 == 0   ? "x = a"
              : line % 4 == 1   ? "PRINT \"7\"; b ' 8"
              : line % 4 == 2   ? "c = d: e = f"
                                : "' note 5";
    module += "\r\n";
  }
  return module;
}

}  // namespace tavlo
