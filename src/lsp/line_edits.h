#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

/// Lines [firstLine, endLine) of the old text, lines with their ends,
/// replaced by `newText`; an insertion has endLine == firstLine.
struct LineEdit {
  std::size_t firstLine = 0;
  std::size_t endLine = 0;
  std::string newText;
  bool operator==(const LineEdit&) const = default;
};

/// The edits that turn the lines `before` into the lines `after` (as
/// EditorLines gives them, each with its end), one for each run of lines
/// that the line diff does not pair, in order and not overlapping; none
/// when the two are alike. {"a\n", "b\n", "c\n"} to {"a\n", "B\n", "c\n"}
/// is one edit of line 1 to "B\n".
std::vector<LineEdit> LineEditsBetween(const std::vector<std::string_view>& before,
                                       const std::vector<std::string_view>& after);

}  // namespace tavlo
