// The walk of --check and --write through a real project: a git work tree
// with .gitignore files (one nested), hidden folders, modules of the three
// kinds, names with blanks, a newline and a leading dash, and --exclude.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Words = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kBinary = TAVLO_BINARY;
const std::string kRaw = "DO\nx = 1\nLOOP\n";

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  return {};
}

void Put(const TempDir& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(fs::path(dir / name).parent_path());
  dir.Write(name, bytes);
}

// The modules of the project, and whether the walk of its top takes them.
const std::map<std::string, bool> kModules = {
    {"src/MAIN.BAS", true},       {"src/util.bi", true},         {"src/draw.BM", true},
    {"src/with blank.bas", true}, {"src/-dash.bas", true},       {"src/new\nline.bas", true},
    {"src/old/o.bas", false},     // --exclude old
    {"src/x.gen.bas", false},     // *.gen.bas in .gitignore
    {"build/b.bas", false},       // build/ in .gitignore
    {"src/vendor/v.bas", false},  // vendor/ in src/.gitignore
    {".hidden/h.bas", false},     {"src/.cache/c.bas", false}, {"src/.dot.bas", false},
};

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    git_ = FindInPath("git");
    if (git_.empty()) GTEST_SKIP() << "git is not installed (apt-get install git): the walk's test is skipped";
    project_ = dir_ / "proj";
    fs::create_directories(project_);
    const RunResult init = RunBinary(git_, {"init", "-q"}, project_);
    ASSERT_EQ(init.status, 0) << init.err;
    Put(dir_, "proj/.gitignore", "build/\n*.gen.bas\n");
    Put(dir_, "proj/src/.gitignore", "vendor/\n");
    for (const auto& [name, taken] : kModules) Put(dir_, "proj/" + name, kRaw);
    Put(dir_, "proj/src/notes.txt", kRaw);
  }

  RunResult Tavlo(const Words& arguments, const std::string& cwd = {}) const {
    return RunBinary(kBinary, arguments, cwd.empty() ? project_ : cwd);
  }

  TempDir dir_;
  std::string git_;
  std::string project_;
};

TEST_F(WalkTest, TheCheckTakesWhatTheProjectHoldsAndNothingElse) {
  const RunResult r = Tavlo({"--check", "--exclude", "old", "."});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "./src/-dash.bas\n./src/MAIN.BAS\n./src/draw.BM\n\"./src/new\\nline.bas\"\n./src/util.bi\n"
            "./src/with blank.bas\n6 of 6 modules would change\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(WalkTest, WriteReplacesWhatItTakesAndTouchesNothingElse) {
  const RunResult r = Tavlo({"--write", "--quiet", "--exclude=old", "."});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string done = RunBinary(kBinary, {"-"}, project_, kRaw).out;
  ASSERT_NE(done, kRaw);
  for (const auto& [name, taken] : kModules) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(project_ + "/" + name), taken ? done : kRaw);
  }
  EXPECT_EQ(ReadFile(project_ + "/src/notes.txt"), kRaw);
}

TEST_F(WalkTest, PathsNamedAreAlwaysTaken) {
  // Ignored, hidden or excluded: a path named is taken, and so is what a
  // folder named holds, though its work tree ignores the folder.
  const RunResult r = Tavlo({"--check", "--exclude", "*.bas", "--", "build/b.bas", "src/.dot.bas", "-x.bas",
                             "src/vendor", ".hidden"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "build/b.bas\nsrc/.dot.bas\n2 of 2 modules would change, 3 errors\n");
  EXPECT_EQ(r.err,
            "tavlo: -x.bas: no such file or directory\n"
            "tavlo: src/vendor: --exclude leaves nothing here to re-indent\n"
            "tavlo: .hidden: --exclude leaves nothing here to re-indent\n");
  const RunResult vendor = Tavlo({"--check", "src/vendor", ".hidden"});
  EXPECT_EQ(vendor.out, "src/vendor/v.bas\n.hidden/h.bas\n2 of 2 modules would change\n");
}

TEST_F(WalkTest, ExcludePatternsThatMatchNothingOrEverything) {
  const RunResult none = Tavlo({"--check", "--exclude", "nosuch", "--exclude", "src/*/o.bas", "src"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out.substr(none.out.rfind('\n', none.out.size() - 2) + 1), "7 of 7 modules would change\n");
  EXPECT_EQ(none.err, "tavlo: --exclude nosuch matches nothing\ntavlo: --exclude src/*/o.bas matches nothing\n");

  const RunResult all = Tavlo({"--write", "--exclude", "*", "."});
  EXPECT_EQ(all.status, 2);
  EXPECT_EQ(all.out, "0 of 0 modules re-indented, 1 error\n");
  EXPECT_EQ(all.err, "tavlo: .: --exclude leaves nothing here to re-indent\n");
  for (const auto& [name, taken] : kModules) EXPECT_EQ(ReadFile(project_ + "/" + name), kRaw) << name;
}

TEST_F(WalkTest, AnIgnoreFileThatCannotBeReadLeavesItsFolderAlone) {
  ASSERT_EQ(mkfifo((project_ + "/src/old/.gitignore").c_str(), 0644), 0);
  fs::create_directories(project_ + "/src/vendor/.gitignore");
  const RunResult r = Tavlo({"--write", "--quiet", "src"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tavlo: src/old: not walked, since what git ignores there is unknown: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("/src/old/.gitignore: not a regular file"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(project_ + "/src/old/o.bas"), kRaw);
  EXPECT_NE(ReadFile(project_ + "/src/MAIN.BAS"), kRaw);  // the others are done
  // src/vendor is ignored by src/.gitignore, so its own .gitignore is
  // never read: no error for it.
  EXPECT_EQ(r.err.find("vendor"), std::string::npos) << r.err;

  // A walk that starts below such a file does nothing.
  const RunResult below = Tavlo({"--write", "src/old"});
  EXPECT_EQ(below.status, 2);
  EXPECT_NE(below.err.find("tavlo: src/old: not walked"), std::string::npos) << below.err;
  EXPECT_EQ(ReadFile(project_ + "/src/old/o.bas"), kRaw);
}

TEST_F(WalkTest, OutsideAnyWorkTreeAGitignoreMeansNothing) {
  const std::string plain = dir_ / "plain";
  Put(dir_, "plain/.gitignore", "*.bas\n");
  Put(dir_, "plain/a.bas", kRaw);
  Put(dir_, "plain/.git-not/b.bas", kRaw);
  // The temporary folder may itself lie in a work tree.
  const RunResult top = RunBinary(git_, {"rev-parse", "--is-inside-work-tree"}, plain);
  if (top.status == 0) GTEST_SKIP() << "the temporary folder lies in a git work tree";
  const RunResult r = Tavlo({"--check", "plain"}, dir_.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "plain/a.bas\n1 of 1 module would change\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tavlo
