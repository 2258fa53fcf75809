// The walk of --check and --write by tavlo.exe through a git work tree
// made by libgit2: .gitignore files (one nested), a hidden folder, modules
// of the three kinds, --exclude, and a .gitignore that is a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <git2.h>

#include "binary_runner.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
namespace fs = std::filesystem;

const std::string kRaw = "DO\r\nx = 1\r\nLOOP\r\n";

const std::string& Binary() {
  static const std::string binary = fs::absolute(TAVLO_BINARY).generic_string();
  return binary;
}

void Put(const std::string& name, const std::string& bytes) {
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << bytes;
}

void InitRepository(const std::string& path) {
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, path.c_str(), 0), 0);
  git_repository_free(repository);
  git_libgit2_shutdown();
}

// The modules of the project, and whether the walk of its top takes them.
const std::map<std::string, bool> kModules = {
    {"src/MAIN.BAS", true},       {"src/util.bi", true},        {"src/draw.BM", true},
    {"src/old/o.bas", false},     // --exclude old
    {"src/x.gen.bas", false},     // *.gen.bas in .gitignore
    {"build/b.bas", false},       // build/ in .gitignore
    {"src/vendor/v.bas", false},  // vendor/ in src/.gitignore
    {".hidden/h.bas", false},     {"src/.cache/c.bas", false},
};

class WindowsWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = dir_ / "proj";
    fs::create_directories(project_);
    InitRepository(project_);
    Put(project_ + "/.gitignore", "build/\r\n*.gen.bas\r\n");
    Put(project_ + "/src/.gitignore", "vendor/\n");
    for (const auto& [name, taken] : kModules) Put(project_ + "/" + name, kRaw);
  }

  RunResult Tavlo(const std::vector<std::string>& arguments) const {
    return RunBinary(Binary(), arguments, project_);
  }

  TempDir dir_;
  std::string project_;
};

TEST_F(WindowsWalkTest, TheCheckLeavesOutWhatGitIgnoresAndWhatIsHiddenOrExcluded) {
  const RunResult r = Tavlo({"--check", "--exclude", "old", "."});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "./src/MAIN.BAS\n./src/draw.BM\n./src/util.bi\n3 of 3 modules would change\n");
  EXPECT_EQ(r.err, "");
  // Without --exclude the folder old is walked: git does not ignore it.
  const RunResult all = Tavlo({"--check", "src"});
  EXPECT_EQ(all.out, "src/MAIN.BAS\nsrc/draw.BM\nsrc/old/o.bas\nsrc/util.bi\n4 of 4 modules would change\n");
}

TEST_F(WindowsWalkTest, WriteReplacesWhatItTakesAndTouchesNothingElse) {
  const RunResult r = Tavlo({"--write", "--quiet", "--exclude=old", "."});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& [name, taken] : kModules) {
    SCOPED_TRACE(name);
    const std::string now = ReadFile(project_ + "/" + name);
    if (taken) {
      EXPECT_NE(now, kRaw);
      EXPECT_NE(now.find("    x = 1"), std::string::npos) << now;
    } else {
      EXPECT_EQ(now, kRaw);
    }
  }
}

TEST_F(WindowsWalkTest, AnIgnoreFileThatIsAFolderLeavesItsFolderAlone) {
  fs::create_directories(project_ + "/src/old/.gitignore");
  const RunResult r = Tavlo({"--write", "--quiet", "src"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tavlo: src/old: not walked, since what git ignores there is unknown: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("/src/old/.gitignore: not a regular file"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(project_ + "/src/old/o.bas"), kRaw);
  EXPECT_NE(ReadFile(project_ + "/src/MAIN.BAS"), kRaw);  // the others are done
}

TEST_F(WindowsWalkTest, OutsideAWorkTreeAGitignoreMeansNothing) {
  const std::string plain = dir_ / "plain";
  Put(plain + "/.gitignore", "*.bas\n");
  Put(plain + "/a.bas", kRaw);
  const RunResult r = RunBinary(Binary(), {"--check", "plain"}, dir_.path());
  EXPECT_EQ(r.out, "plain/a.bas\n1 of 1 module would change\n") << r.err;
}

}  // namespace
}  // namespace tavlo
