/*
 * Checks GitIgnoreRules against real repositories built in temporary folders. Find turns a folder
 * into the rules of its work tree, the folder's place below the top and an error text; Ask then
 * judges single paths through those rules. The cases cover nested ignore files, folders outside a
 * work tree, and .gitignore names held by a pipe or a folder.
 */
#include "platform/linux/git_ignore_linux.h"

#include <filesystem>
#include <string>
#include <vector>

#include <git2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_dir.h"

namespace tavlo {
namespace {

// A git repository at `path`, made by libgit2 itself.
void InitRepository(const std::string& path) {
  // libgit2 counts its initialisations, so this pair is balanced here and leaves any other user's
  // count as it was.
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, path.c_str(), 0), 0);
  git_repository_free(repository);
  git_libgit2_shutdown();
}

TEST(GitIgnoreRulesTest, AnswersByTheNestedIgnoreFilesOfTheWorkTree) {
  TempDir dir;
  InitRepository(dir.path());
  std::filesystem::create_directories(dir / "sub/x");
  std::filesystem::create_directories(dir / "build");
  // The last matching pattern wins, so the negated line must follow `*.tmp.bas`. Patterns without
  // a slash before their end hold at every depth, which is why sub/keep.tmp.bas is kept too.
  dir.Put(".gitignore", "build/\n*.tmp.bas\n# a comment\n!keep.tmp.bas\n");
  dir.Put("sub/.gitignore", "x/\n");
  for (const char* name : {"a.bas", "k.tmp.bas", "build/b.bas", "sub/x/y.bas", "sub/z.bas", "sub/keep.tmp.bas"}) {
    dir.Put(name, "x = 1\n");
  }
  GitIgnoreRules rules;
  WorkTreeFound top = rules.Find(dir.path());
  ASSERT_NE(top.rules, nullptr);
  EXPECT_EQ(top.below, "");
  EXPECT_EQ(top.error, "");
  struct Case {
    std::string below;
    bool ignored;
  };
  // build/b.bas and sub/x/y.bas match no pattern themselves; they are ignored because a folder
  // above them is.
  const std::vector<Case> cases = {{"a.bas", false},      {"k.tmp.bas", true},   {"build", true},
                                   {"build/b.bas", true}, {"sub", false},        {"sub/x", true},
                                   {"sub/x/y.bas", true}, {"sub/z.bas", false},  {"sub/keep.tmp.bas", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    const IgnoreAnswer answer = top.rules->Ask(c.below);
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(answer.ignored, c.ignored);
  }
  // A folder inside the tree is found with its place in it, by any name.
  const WorkTreeFound sub = rules.Find(dir / "sub/../sub");
  ASSERT_NE(sub.rules, nullptr);
  EXPECT_EQ(sub.below, "sub/");
  // Ask still takes the path from the top of the work tree, even though these rules were found
  // from sub: it is "sub/x", not "x".
  EXPECT_TRUE(sub.rules->Ask("sub/x").ignored);
}

TEST(GitIgnoreRulesTest, OutsideAnyWorkTreeNothingIsIgnored) {
  TempDir dir;
  std::filesystem::create_directories(dir / "plain");
  GitIgnoreRules rules;
  // TMPDIR may itself lie in a work tree; the test needs one that does not.
  if (rules.Find(dir.path()).rules != nullptr) GTEST_SKIP() << "the temporary folder lies in a git work tree";
  const WorkTreeFound found = rules.Find(dir / "plain");
  EXPECT_EQ(found.rules, nullptr);
  EXPECT_EQ(found.error, "");
  EXPECT_EQ(rules.Find(dir / "missing").rules, nullptr);
}

TEST(GitIgnoreRulesTest, AnIgnoreFileThatIsNoRegularFileIsAnErrorNeverWaitedOn) {
  TempDir dir;
  InitRepository(dir.path());
  std::filesystem::create_directories(dir / "piped");
  // This makes .gitignore itself a folder, the second kind of entry that is no regular file.
  std::filesystem::create_directories(dir / "folder/.gitignore");
  std::filesystem::create_directories(dir / "fine");
  // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "piped/.gitignore").c_str(), 0644), 0);
  GitIgnoreRules rules;
  WorkTreeFound top = rules.Find(dir.path());
  ASSERT_NE(top.rules, nullptr);
  struct Case {
    std::string below;
    std::string problem;  // the .gitignore named, "" for none
  };
  const std::vector<Case> cases = {
      {"piped/a.bas", "piped/.gitignore"},  {"folder/a.bas", "folder/.gitignore"},
      {"piped/b.bas", "piped/.gitignore"},  // asked again: the same
      // A folder's own .gitignore speaks only of what is inside it.
      {"piped", ""},  {"folder", ""},  {"fine/a.bas", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    const IgnoreAnswer answer = top.rules->Ask(c.below);
    if (c.problem.empty()) {
      EXPECT_EQ(answer.error, "");
    } else {
      EXPECT_NE(answer.error.find(c.problem + ": not a regular file"), std::string::npos) << answer.error;
    }
  }
  // Unreadable is asked about the folder and reports that folder's own .gitignore, whereas
  // Ask("piped") above gives no error, since it needs only the rules from above the folder.
  EXPECT_NE(top.rules->Unreadable("piped").find("piped/.gitignore: not a regular file"), std::string::npos);
  EXPECT_NE(top.rules->Unreadable("folder").find("folder/.gitignore: not a regular file"), std::string::npos);
  EXPECT_EQ(top.rules->Unreadable("fine"), "");
  // A walk that starts below such a file cannot start.
  const WorkTreeFound below = rules.Find(dir / "piped");
  EXPECT_NE(below.error.find("piped/.gitignore: not a regular file"), std::string::npos) << below.error;
}

}  // namespace
}  // namespace tavlo
