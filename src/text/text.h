#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/bounded_text.h"
#include "text/byte_class.h"

namespace tavlo {

/// `count` spaces: spaces(0) is empty, spaces(-1) is "Illegal function call".
Text spaces(long count);

/// The text with "a"-"z" turned into "A"-"Z"; every other byte unchanged.
Text upper(std::string_view text);

/// The text without its leading, or trailing, spaces (byte 32 only; a TAB stays).
std::string_view trimSpacesLeft(std::string_view text);
std::string_view trimSpacesRight(std::string_view text);

}  // namespace tavlo
