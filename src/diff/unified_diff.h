#pragma once

#include <string>
#include <string_view>

namespace tavlo {

/// A unified diff from `before` to `after`, with three lines of context:
/// "--- NAME", "+++ NAME (re-indented)", then hunks "@@ -1,4 +1,4 @@" whose
/// lines start with " ", "-" or "+". Lines are cut after each LF and keep
/// their bytes (a CR included), so the diff turns `before` into `after`
/// exactly; a last line without a LF is followed by
/// "\ No newline at end of file". Empty when the texts are equal. With
/// `colour`, headers are bold, hunk heads cyan, removals red and additions
/// green (ANSI escapes, reset before each line end).
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after, bool colour);

}  // namespace tavlo
