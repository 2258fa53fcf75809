#pragma once

#include <string_view>


namespace tavlo {

/// A comment line that turns the re-indenting off or on again: `' tavlo:
/// off` and `' tavlo: on`, also with REM for the apostrophe, in any case,
/// with any blanks around the words. The lines between an off and the next
/// on are written as they stand.
enum class VerbatimMarker { None, Off, On };

/// Which marker the line (without its line end) is.
VerbatimMarker VerbatimMarkerOf(std::string_view line);

/// False when no line that `bytes` hold can be a marker: "tavlo:" appears
/// nowhere in them, in any case, and they hold no NUL byte (a line is read
/// without its NUL bytes, so "tav<NUL>lo:" is the word too).
bool MayHoldVerbatimMarker(std::string_view bytes);

}  // namespace tavlo
