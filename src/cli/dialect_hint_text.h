#pragma once

#include <string>
#include <string_view>

namespace tavlo {

/// The hint for a module that QuickBASIC reads with nesting errors and whose
/// words are another dialect's, with its line end:
/// "hint: src/A.BAS looks like FreeBASIC; try --dialect fb\n". The empty
/// text when its words are all QuickBASIC's. Only a hint: the dialect the
/// module was read in stays as it was.
std::string DialectHintText(std::string_view name, std::string_view module);

}  // namespace tavlo
