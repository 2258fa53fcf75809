/*
 * Checks the line edits two ways: against the exact edits expected, and by applying them to the
 * old text to see that the new text comes out. Both texts are cut by EditorLines first, so edits
 * count lines from 0 and carry line ends in their text. Small cases fix the edit boundaries, and a
 * long text checks that distant changes stay separate.
 */
#include "lsp/line_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/editor_lines.h"

namespace tavlo {
namespace {

// The edits applied to `before` from the last to the first, as a client
// applies them.
std::string Apply(std::string_view before, const std::vector<LineEdit>& edits) {
  const std::vector<std::string_view> lines = EditorLines(before);
  std::string out;
  std::size_t line = 0;
  for (const LineEdit& edit : edits) {
    // `line` is where the previous edit ended, so this fails when edits overlap or are out of
    // order.
    EXPECT_LE(line, edit.firstLine);
    EXPECT_LE(edit.firstLine, edit.endLine);
    for (; line < edit.firstLine; ++line) out.append(lines[line]);
    out.append(edit.newText);
    line = edit.endLine;
  }
  for (; line < lines.size(); ++line) out.append(lines[line]);
  return out;
}

TEST(LineEditsTest, GivesOneEditForEachRunOfChangedLines) {
  struct Case {
    std::string before;
    std::string after;
    std::vector<LineEdit> want;
  };
  const Case cases[] = {
      {"", "", {}},
      {"a\nb\n", "a\nb\n", {}},
      {"a\nb\nc\n", "a\nB\nc\n", {{1, 2, "B\n"}}},
      {"a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", {{0, 1, "A\n"}, {4, 5, "E\n"}}},
      {"a\nc\n", "a\nb\nc\n", {{1, 1, "b\n"}}},
      {"a\nb\nc\n", "a\nc\n", {{1, 2, ""}}},
      {"a\n", "a\nb\n", {{1, 1, "b\n"}}},
      {"a\nb", "a\nb\r\n", {{1, 2, "b\r\n"}}},
      {"x\r\ny\r\n", "x\ny\n", {{0, 2, "x\ny\n"}}},
      {"", "a\n", {{0, 0, "a\n"}}},
      {"a\n", "", {{0, 1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + " -> " + c.after);
    const std::vector<LineEdit> edits = LineEditsBetween(EditorLines(c.before), EditorLines(c.after));
    EXPECT_EQ(edits, c.want);
    EXPECT_EQ(Apply(c.before, edits), c.after);
  }
}

TEST(LineEditsTest, AFewChangedLinesOfALongTextAreAFewEdits) {
  std::string before, after;
  for (int i = 0; i < 5000; ++i) {
    before += "line " + std::to_string(i) + "\n";
    after += (i % 1000 == 7 ? "changed " : "line ") + std::to_string(i) + "\n";
  }
  const std::vector<LineEdit> edits = LineEditsBetween(EditorLines(before), EditorLines(after));
  // Stops here on a wrong count, since edits[0] needs an element.
  ASSERT_EQ(edits.size(), 5u);
  EXPECT_EQ(edits[0], (LineEdit{7, 8, "changed 7\n"}));
  EXPECT_EQ(Apply(before, edits), after);
}

}  // namespace
}  // namespace tavlo
