/*
 * Checks the line diff against an independent measure of the shortest result. ExpectShortest drops
 * the marked lines from both sides, requires the rest to be equal, and compares their number with
 * the longest common subsequence that LcsLength computes. Small fixed pairs and random texts go
 * through it; a large text checks the marks directly.
 */
#include "diff/line_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tavlo {
namespace {

using Lines = std::vector<std::string_view>;

// The length of a longest common subsequence, by dynamic programming.
std::size_t LcsLength(const Lines& a, const Lines& b) {
  // Entry [i][j] is the answer for the lines from i and j onwards; the extra row and column stand
  // for empty rests and stay 0.
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      // Both loops run downwards because an entry needs its neighbours at i + 1 and j + 1. For
      // {"x", "y"} and {"y", "x"}, [1][0] and [0][1] are both 1, so [0][0] is 1.
      table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    }
  }
  return table[0][0];
}

// The lines left unmarked pair up in order, equal, and are as many as a
// longest common subsequence has.
void ExpectShortest(const Lines& a, const Lines& b) {
  const LineEdits edits = DiffLines(a, b);
  // These end the helper on a mismatch, since the loops below index the flags by line.
  ASSERT_EQ(edits.removed.size(), a.size());
  ASSERT_EQ(edits.added.size(), b.size());
  std::vector<std::string_view> keptA, keptB;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!edits.removed[i]) keptA.push_back(a[i]);
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!edits.added[j]) keptB.push_back(b[j]);
  }
  EXPECT_EQ(keptA, keptB);
  // Equal remainders alone would also allow marking every line; the length rules that out. Where
  // several shortest scripts exist, any of them passes.
  EXPECT_EQ(keptA.size(), LcsLength(a, b));
}

TEST(DiffLinesTest, SmallCases) {
  const std::pair<Lines, Lines> cases[] = {
      {{}, {}},
      {{"a"}, {}},
      {{}, {"a"}},
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{"a", "b", "c"}, {"a", "c", "d"}},
      {{"a", "b", "c", "a", "b", "b", "a"}, {"c", "b", "a", "b", "a", "c"}},
      {{"x", "y"}, {"y", "x"}},
      {{"a", "a", "a"}, {"a"}},
      {{"1", "2", "3"}, {"4", "5", "6"}},
  };
  for (const auto& [a, b] : cases) ExpectShortest(a, b);
  // Exact flags can be demanded here because "a", "c" is the only longest common subsequence.
  const LineEdits edits = DiffLines({"a", "b", "c"}, {"a", "c", "d"});
  EXPECT_EQ(edits.removed, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(edits.added, (std::vector<bool>{false, false, true}));
}

TEST(DiffLinesTest, ShortestOnRandomTexts) {
  const std::string alphabet[] = {"a", "b", "c", "d", "e", "f"};
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    // One to six different lines in texts of at most 13 give many repeats, and so many competing
    // pairings.
    const std::size_t letters = 1 + random() % 6;
    Lines a(random() % 14), b(random() % 14);
    for (auto& line : a) line = alphabet[random() % letters];
    for (auto& line : b) line = alphabet[random() % letters];
    SCOPED_TRACE(round);
    ExpectShortest(a, b);
  }
}

TEST(DiffLinesTest, ManyLinesAllChanged) {
  std::vector<std::string> before, after;
  for (int i = 0; i < 20000; ++i) {
    before.push_back("x = " + std::to_string(i));
    after.push_back("        x = " + std::to_string(i));
  }
  // The views point into the two string vectors, which must outlive the call. No line is shared,
  // so all are marked before the search, which then gets two empty sequences; the quadratic table
  // of LcsLength would be far too large here.
  const LineEdits edits = DiffLines(Lines(before.begin(), before.end()), Lines(after.begin(), after.end()));
  EXPECT_EQ(std::count(edits.removed.begin(), edits.removed.end(), true), 20000);
  EXPECT_EQ(std::count(edits.added.begin(), edits.added.end(), true), 20000);
}

}  // namespace
}  // namespace tavlo
