#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace tavlo {

/// A comment line that turns the re-indenting off or on again: `' tavlo:
/// off` and `' tavlo: on`, also with REM for the apostrophe, in any case,
/// with any blanks around the words. The lines between an off and the next
/// on are written as they stand.
enum class VerbatimMarker { None, Off, On };

/// Which marker the line (without its line end) is.
VerbatimMarker VerbatimMarkerOf(std::string_view line);

/// False when no line of the module can be a marker: "tavlo:" appears
/// nowhere in it, in any case.
bool MayHoldVerbatimMarker(const FileAtOffsets& module);

}  // namespace tavlo
