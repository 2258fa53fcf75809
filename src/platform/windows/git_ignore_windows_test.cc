/*
 * Checks the ignore rules against real repositories that libgit2 makes in temporary folders. Each
 * test lays out files and .gitignore files first, then calls Find on a folder, which gives the
 * rules of its work tree and the folder's place in it. Ask is then put to those rules with paths
 * counted from the top of the work tree. Errors come back as text beside the answers, with an
 * empty text for none.
 */
#include "platform/windows/git_ignore_windows.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <git2.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tavlo {
namespace {

// A git repository at `path`, made by libgit2 itself.
void InitRepository(const std::string& path) {
  // libgit2 counts its starts and stops, so this pair leaves alone any start made elsewhere in the
  // process.
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, path.c_str(), 0), 0);
  git_repository_free(repository);
  git_libgit2_shutdown();
}

// Makes the folders on the way, and writes in binary mode so that "\n" is not turned into a
// Windows line end.
void Put(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(dir.path()) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WindowsGitIgnoreRulesTest, AnswersByTheNestedIgnoreFilesOfTheWorkTree) {
  TempDir dir;
  InitRepository(dir.path());
  // The last pattern that matches wins, so "!keep.tmp.bas" takes back what "*.tmp.bas" ignored. It
  // has to stand after it.
  Put(dir, ".gitignore", "build/\n*.tmp.bas\n!keep.tmp.bas\n");
  Put(dir, "sub/.gitignore", "x/\n");
  for (const char* name : {"a.bas", "k.tmp.bas", "build/b.bas", "sub/x/y.bas", "sub/z.bas", "sub/keep.tmp.bas"}) {
    Put(dir, name, "x = 1\n");
  }
  GitIgnoreRules rules;
  WorkTreeFound top = rules.Find(dir.path());
  ASSERT_NE(top.rules, nullptr) << top.error;
  EXPECT_EQ(top.below, "");
  EXPECT_EQ(top.error, "");
  struct Case {
    std::string below;
    bool ignored;
  };
  // "sub/x/y.bas" is ignored by sub/.gitignore through its folder "x/", and "sub/keep.tmp.bas" is
  // kept by the top file, whose patterns reach into subfolders. "build" is asked without a slash,
  // and counts as a folder because build/b.bas was put in it.
  const std::vector<Case> cases = {{"a.bas", false},      {"k.tmp.bas", true},   {"build", true},
                                   {"build/b.bas", true}, {"sub", false},        {"sub/x", true},
                                   {"sub/x/y.bas", true}, {"sub/z.bas", false},  {"sub/keep.tmp.bas", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    const IgnoreAnswer answer = top.rules->Ask(c.below);
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(answer.ignored, c.ignored);
  }
  // A folder inside the tree is found with its place in it, by any name:
  // "..", backslashes.
  for (const std::string& name : {dir / "sub/../sub", dir.path() + "\\sub"}) {
    SCOPED_TRACE(name);
    const WorkTreeFound sub = rules.Find(name);
    ASSERT_NE(sub.rules, nullptr) << sub.error;
    // The place ends in a slash, so a name can be joined straight to it: "sub/" and "x" give the
    // "sub/x" asked next.
    EXPECT_EQ(sub.below, "sub/");
    EXPECT_TRUE(sub.rules->Ask("sub/x").ignored);
  }
}

TEST(WindowsGitIgnoreRulesTest, ANestedRepositoryHasRulesOfItsOwn) {
  TempDir dir;
  InitRepository(dir.path());
  Put(dir, ".gitignore", "*.old.bas\n");
  InitRepository(dir / "inner");
  Put(dir, "inner/.gitignore", "gen/\n");
  Put(dir, "inner/gen/g.bas", "x = 1\n");
  Put(dir, "inner/b.old.bas", "x = 1\n");
  GitIgnoreRules rules;
  const WorkTreeFound inner = rules.Find(dir / "inner");
  ASSERT_NE(inner.rules, nullptr) << inner.error;
  // Empty because inner is the top of its own work tree, not a folder "inner/" of the outer one.
  EXPECT_EQ(inner.below, "");
  EXPECT_TRUE(inner.rules->Ask("gen").ignored);
  EXPECT_TRUE(inner.rules->Ask("gen/g.bas").ignored);
  // The outer tree's rules stop at the inner repository.
  EXPECT_FALSE(inner.rules->Ask("b.old.bas").ignored);
}

TEST(WindowsGitIgnoreRulesTest, AnIgnoreFileThatIsAFolderIsAnError) {
  TempDir dir;
  InitRepository(dir.path());
  // A folder bearing the name of an ignore file.
  std::filesystem::create_directories(dir / "folder/.gitignore");
  std::filesystem::create_directories(dir / "fine");
  GitIgnoreRules rules;
  WorkTreeFound top = rules.Find(dir.path());
  ASSERT_NE(top.rules, nullptr) << top.error;
  struct Case {
    std::string below;
    bool problem;
  };
  // A folder's own .gitignore speaks only of what is inside it.
  const std::vector<Case> cases = {{"folder/a.bas", true}, {"folder/b.bas", true}, {"folder", false},
                                   {"fine/a.bas", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    const IgnoreAnswer answer = top.rules->Ask(c.below);
    // With a problem, only the error is checked, not whether the path counts as ignored.
    if (c.problem) {
      EXPECT_NE(answer.error.find("folder/.gitignore: not a regular file"), std::string::npos) << answer.error;
    } else {
      EXPECT_EQ(answer.error, "");
    }
  }
  // Unreadable looks at the ignore file inside the folder it is given, so it finds the problem
  // that Ask("folder") has no cause to meet.
  EXPECT_NE(top.rules->Unreadable("folder").find("folder/.gitignore: not a regular file"), std::string::npos);
  EXPECT_EQ(top.rules->Unreadable("fine"), "");
  // Starting from the folder itself, Find already reports the problem, before any Ask.
  const WorkTreeFound below = rules.Find(dir / "folder");
  EXPECT_NE(below.error.find("folder/.gitignore: not a regular file"), std::string::npos) << below.error;
}

TEST(WindowsGitIgnoreRulesTest, OutsideAnyWorkTreeNothingIsIgnored) {
  TempDir dir;
  Put(dir, "plain/.gitignore", "*.bas\n");
  GitIgnoreRules rules;
  // The temporary folder may itself lie in a work tree; the test needs one
  // that does not.
  if (rules.Find(dir.path()).rules != nullptr) GTEST_SKIP() << "the temporary folder lies in a git work tree";
  // The .gitignore put here would match every .bas file, but without a repository around it there
  // are no rules, and that is no error.
  const WorkTreeFound found = rules.Find(dir / "plain");
  EXPECT_EQ(found.rules, nullptr);
  EXPECT_EQ(found.error, "");
  // A folder that does not exist gives no rules either.
  EXPECT_EQ(rules.Find(dir / "missing").rules, nullptr);
}

}  // namespace
}  // namespace tavlo
