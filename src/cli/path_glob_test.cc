/*
 * Checks PathGlob against one table: each row gives a pattern, a path, whether that path is a
 * folder, and the answer expected. The loop builds a fresh glob for each row, so rows share no
 * state and their order is free. GlobPartMatches is reached only through whole patterns here.
 */
#include "cli/path_glob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

TEST(PathGlobTest, MatchesPathsBelowTheWalkedFolder) {
  // Rows are filled by position, and the two flags sit side by side: swapping them still compiles
  // but tests something else.
  struct Case {
    std::string pattern;
    std::string path;
    bool directory;
    bool matches;
  };
  // The C++ literal "\\*.bas" is the pattern `\*.bas`, whose star is a plain byte. In "[]x].bas"
  // the `]` right after `[` belongs to the set, so the second one closes it.
  const std::vector<Case> cases = {
      // No slash: the name at any depth.
      {"old", "old", true, true},
      {"old", "src/old", true, true},
      {"old", "src/old.bas", false, false},
      {"*.bi", "src/deep/x.bi", false, true},
      {"*.bi", "src/deep/x.bim", false, false},
      {"x?.bas", "a/x1.bas", false, true},
      {"x?.bas", "a/x.bas", false, false},
      // A slash: the whole path from the walked folder; `*` stays in a part.
      {"src/*.bas", "src/a.bas", false, true},
      {"src/*.bas", "src/gen/a.bas", false, false},
      {"src/*.bas", "lib/src/a.bas", false, false},
      {"/old", "old", true, true},
      {"/old", "src/old", true, false},
      {"./old", "old", true, true},
      {"./old", "src/old", true, false},
      // `**` is any number of folders, none included.
      {"**/gen", "gen", true, true},
      {"**/gen", "a/b/gen", true, true},
      {"lib/**/x.bas", "lib/x.bas", false, true},
      {"lib/**/x.bas", "lib/a/b/x.bas", false, true},
      {"lib/**/x.bas", "src/lib/a/x.bas", false, false},
      {"lib/**", "lib/a/b.bas", false, true},
      {"a/**/b/**/c", "a/x/b/y/z/c", false, true},
      {"a/**/b/**/c", "a/x/c", false, false},
      // Folders only.
      {"gen/", "src/gen", true, true},
      {"gen/", "src/gen", false, false},
      // Sets, ranges, negated sets, escapes and an unclosed `[`.
      {"[ab].bas", "a.bas", false, true},
      {"[ab].bas", "c.bas", false, false},
      {"[!ab].bas", "c.bas", false, true},
      {"[^ab].bas", "a.bas", false, false},
      {"v[0-9]", "v7", true, true},
      {"v[0-9]", "vx", true, false},
      {"[]x].bas", "].bas", false, true},
      {"\\*.bas", "*.bas", false, true},
      {"\\*.bas", "a.bas", false, false},
      {"[ab", "[ab", false, true},
      {"[ab", "a", false, false},
      // Case counts; stars backtrack.
      {"*.bas", "A.BAS", false, false},
      {"*a*b*c", "xaybzc", false, true},
      {"*a*b*c", "xaybzcd", false, false},
      {"**", "anything/at/all", false, true},
      {"", "x", false, false},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ does not stop the loop, so the trace is what tells which row a failure belongs to.
    SCOPED_TRACE(c.pattern + " against " + c.path + (c.directory ? " (a folder)" : ""));
    EXPECT_EQ(PathGlob(c.pattern).Matches(c.path, c.directory), c.matches);
  }
}

}  // namespace
}  // namespace tavlo
