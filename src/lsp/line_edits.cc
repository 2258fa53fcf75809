#include "lsp/line_edits.h"

#include "diff/line_diff.h"

namespace tavlo {

std::vector<LineEdit> LineEditsBetween(const std::vector<std::string_view>& before,
                                       const std::vector<std::string_view>& after) {
  std::vector<LineEdit> edits;
  if (before == after) return edits;
  const LineEdits diff = DiffLines(before, after);
  std::size_t i = 0, j = 0;
  while (i < before.size() || j < after.size()) {
    if (i < before.size() && j < after.size() && !diff.removed[i] && !diff.added[j]) {
      ++i, ++j;  // a pair of equal lines
      continue;
    }
    LineEdit edit;
    edit.firstLine = i;
    // Once one side has run out, the rest of the other is all unpaired.
    while (i < before.size() && (diff.removed[i] || j == after.size())) ++i;
    while (j < after.size() && (diff.added[j] || i == before.size())) edit.newText.append(after[j++]);
    edit.endLine = i;
    edits.push_back(std::move(edit));
  }
  return edits;
}

}  // namespace tavlo
