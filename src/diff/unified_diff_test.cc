/*
 * Checks the unified diff in two ways: fixed texts pin the exact headers, ranges, line ends and
 * colours, and Apply plays the part of a patch program that must rebuild the new text from the old
 * one and the diff. Lines cuts texts after each LF for both purposes. The random test joins the
 * two ways' strengths by applying diffs of many irregular texts.
 */
#include "diff/unified_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavlo {
namespace {

// The lines of `text`, each with its LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Applies a unified diff to `before` as a patch program would, checking
// every context and removed line against the text.
std::string Apply(const std::string& before, const std::string& diff) {
  const std::vector<std::string> source = Lines(before);
  const std::vector<std::string> lines = Lines(diff);
  EXPECT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("--- ") && lines[1].starts_with("+++ ")) << diff;
  const std::string noNewline = "\\ No newline at end of file\n";
  std::string out;
  // It only moves forward, so hunks must come in order and must not overlap.
  std::size_t next = 0;  // the next source line not yet used
  for (std::size_t k = 2; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // Lines of text carry a mark in front, so even a module line that begins with "@@" cannot be
    // taken for a hunk head.
    if (line.starts_with("@@ -")) {
      // The number starts at index 4 and stoul stops at the comma or space, so "@@ -15,6 +15,6 @@"
      // gives 15.
      const std::size_t first = std::stoul(line.substr(4));
      const std::size_t space = line.find(' ', 4);
      const bool empty = line.substr(4, space - 4).ends_with(",0");
      // Line numbers count from 1, so 15 becomes index 14. An empty range names the line before
      // it, which already equals the number of lines to copy: "-0,0" starts at 0.
      const std::size_t start = empty ? first : first - 1;
      EXPECT_GE(start, next) << diff;
      while (next < start && next < source.size()) out += source[next++];
      continue;
    }
    // A marker that belongs to a line is skipped along with that line below, so one met here would
    // stand alone.
    EXPECT_NE(line, noNewline) << diff;
    std::string text = line.substr(1);
    // The LF before the marker belongs to the diff and not to the text, so it is taken off before
    // the line is compared or copied.
    if (k + 1 < lines.size() && lines[k + 1] == noNewline) {
      text.pop_back();
      ++k;
    }
    if (line[0] == ' ' || line[0] == '-') {
      EXPECT_LT(next, source.size()) << diff;
      if (next < source.size()) {
        EXPECT_EQ(text, source[next++]) << diff;
      }
    }
    // A context line passes both tests: it uses up a source line and is also written out.
    if (line[0] == ' ' || line[0] == '+') out += text;
    EXPECT_TRUE(line[0] == ' ' || line[0] == '-' || line[0] == '+') << diff;
  }
  while (next < source.size()) out += source[next++];
  return out;
}

TEST(UnifiedDiffTest, EqualTextsGiveNothing) { EXPECT_EQ(UnifiedDiff("A.BAS", "x\n", "x\n", false), ""); }

TEST(UnifiedDiffTest, HunksWithThreeLinesOfContext) {
  std::string before, after;
  for (int i = 1; i <= 20; ++i) {
    before += "l" + std::to_string(i) + "\r\n";
    after += (i == 2 || i == 18 ? "L" : "l") + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(UnifiedDiff("src/A.BAS", before, after, false),
            "--- src/A.BAS\n"
            "+++ src/A.BAS (re-indented)\n"
            "@@ -1,5 +1,5 @@\n"
            " l1\r\n-l2\r\n+L2\r\n l3\r\n l4\r\n l5\r\n"
            "@@ -15,6 +15,6 @@\n"
            " l15\r\n l16\r\n l17\r\n-l18\r\n+L18\r\n l19\r\n l20\r\n");
}

TEST(UnifiedDiffTest, NearChangesShareAHunk) {
  // Six unchanged lines between two changes: one hunk; seven: two.
  for (int gap : {6, 7}) {
    // The first change takes steps 0 and 1, and the search for another reaches step 1 + 2 * 3 + 1
    // = 8. With a gap of 6 the next change is at step 8 and joins; with 7 it is at 9 and opens a
    // new hunk.
    std::string before, after;
    for (int i = 0; i < gap + 2; ++i) {
      before += "l" + std::to_string(i) + "\n";
      after += (i == 0 || i == gap + 1 ? "L" : "l") + std::to_string(i) + "\n";
    }
    const std::string diff = UnifiedDiff("A", before, after, false);
    std::size_t hunks = 0;
    for (const std::string& line : Lines(diff)) hunks += line.starts_with("@@") ? 1 : 0;
    EXPECT_EQ(hunks, gap == 6 ? 1u : 2u) << diff;
    EXPECT_EQ(Apply(before, diff), after);
  }
}

TEST(UnifiedDiffTest, EmptySidesAndMissingLineEnds) {
  // An empty side is written as "0,0", while a count of 1 is left out.
  EXPECT_EQ(UnifiedDiff("A", "", "x\n", false), "--- A\n+++ A (re-indented)\n@@ -0,0 +1 @@\n+x\n");
  EXPECT_EQ(UnifiedDiff("A", "x\n", "", false), "--- A\n+++ A (re-indented)\n@@ -1 +0,0 @@\n-x\n");
  // The last lines differ in their line end as well, so only the removed one is followed by the
  // marker.
  EXPECT_EQ(UnifiedDiff("A", "a\nx", "a\n        x\n", false),
            "--- A\n+++ A (re-indented)\n@@ -1,2 +1,2 @@\n a\n-x\n\\ No newline at end of file\n+        x\n");
}

TEST(UnifiedDiffTest, ColourEndsBeforeTheLineEnd) {
  // The reset stands before the CR, so the whole CR LF stays outside the colour.
  EXPECT_EQ(UnifiedDiff("A", "x\r\n", "y\r\n", true),
            "\x1b[1m--- A\x1b[m\n\x1b[1m+++ A (re-indented)\x1b[m\n\x1b[36m@@ -1 +1 @@\x1b[m\n"
            "\x1b[31m-x\x1b[m\r\n\x1b[32m+y\x1b[m\r\n");
}

TEST(UnifiedDiffTest, TurnsBeforeIntoAfter) {
  const std::string pieces[] = {"a", "b", "c", "  a", "d\r", ""};
  std::mt19937 random(99);
  for (int round = 0; round < 1500; ++round) {
    auto text = [&] {
      std::string t;
      const int lines = static_cast<int>(random() % 25);
      // A piece without its LF runs into the next one, as "a" and "b" make "ab"; as the last piece
      // it leaves the text without a final line end. "d\r" brings in CR LF ends and the empty
      // piece blank lines.
      for (int i = 0; i < lines; ++i) t += pieces[random() % 6] + (random() % 9 == 0 ? "" : "\n");
      return t;
    };
    const std::string before = text(), after = text();
    SCOPED_TRACE(before + "|" + after);
    const std::string diff = UnifiedDiff("M", before, after, false);
    // The diff must be empty exactly when the texts are equal, and Apply needs headers, so it is
    // called only for the others.
    EXPECT_EQ(diff.empty(), before == after);
    if (!diff.empty()) {
      EXPECT_EQ(Apply(before, diff), after);
    }
  }
}

}  // namespace
}  // namespace tavlo
