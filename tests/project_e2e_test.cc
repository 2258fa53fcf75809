// Runs the real tavlo binary on trees of real files: --write against the
// filter, the trees' bad entries, backups, busy modules, .editorconfig
// files and lines written as they stand.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "module_generator.h"

namespace tavlo {
namespace {

// The lines of standard error that tell of errors, without those that say
// where the nesting of a module went wrong ("PATH:LINE: message").
std::string Errors(const std::string& err) {
  std::string errors;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 7, "tavlo: ") == 0) errors.append(err, at, end - at);
    at = end;
  }
  return errors;
}

using testing_support::GenerateModule;
using testing_support::Endings;
using testing_support::ModuleEnd;
using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Words = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kBinary = TAVLO_BINARY;
const std::string kData = TAVLO_TEST_DATA;

RunResult Tavlo(const TempDir& dir, const Words& arguments, const std::string& input = "") {
  return RunBinary(kBinary, arguments, dir.path(), input);
}

// What the filter gives for `module`, with the filter's settings words.
std::string Filtered(const TempDir& dir, const std::string& module, const Words& settings = {}) {
  Words arguments{"-"};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  const RunResult r = Tavlo(dir, arguments, module);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Every regular file under `root` (links not followed), by its path below
// it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// A tree of the fixtures and of generated modules, LF and CR LF, some
// re-indented already, in nested directories, with other files beside them.
// A generated module whose nesting errors make a second run move a marker
// is left out: a check after the writing would name it rightly.
std::map<std::string, std::string> PlantModules(const TempDir& dir) {
  std::map<std::string, std::string> modules;
  for (const char* name : {"BLOCKS", "LABELS", "NESTING", "NUMBERS", "UNIX"}) {
    modules[std::string("tree/fixtures/") + name + ".BAS"] = ReadFile(kData + "/" + name + ".BAS");
    modules[std::string("tree/done/") + name + ".bas"] = ReadFile(kData + "/" + name + ".expected");
  }
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const auto generated = GenerateModule(seed, FormatSettings{}, 40 + seed * 7, ModuleEnd::Closed, Endings::CrLf);
    const std::string once = Filtered(dir, generated.source);
    if (Filtered(dir, once) != once) continue;
    modules["tree/gen/g" + std::to_string(seed % 4) + "/M" + std::to_string(seed) + ".Bas"] = generated.source;
  }
  for (const auto& [name, bytes] : modules) {
    fs::create_directories(fs::path(dir / name).parent_path());
    dir.Write(name, bytes);
  }
  dir.Write("tree/gen/notes.txt", "x = 1\n");
  return modules;
}

TEST(ProjectE2eTest, WriteGivesWhatTheFilterGivesAndACheckAfterItSaysNothing) {
  for (const char* jobs : {"1", "6"}) {
    SCOPED_TRACE(jobs);
    TempDir dir;
    const auto modules = PlantModules(dir);
    ASSERT_EQ(chmod((dir / "tree/fixtures/BLOCKS.BAS").c_str(), 0600), 0);
    std::map<std::string, std::string> want;
    for (const auto& [name, bytes] : modules) want[name] = Filtered(dir, bytes);
    std::map<std::string, struct stat> before;
    for (const auto& [name, bytes] : modules) before[name] = StatOf(dir / name);

    const RunResult r = Tavlo(dir, {"--write", "--jobs", jobs, "tree"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Errors(r.err), "");
    std::string names;
    std::size_t changed = 0;
    for (const auto& [name, bytes] : modules) {
      if (want[name] != bytes) {
        names += name + "\n";
        ++changed;
      }
    }
    ASSERT_GT(modules.size(), 30u);
    ASSERT_GT(changed, 20u);
    ASSERT_LT(changed, modules.size());
    EXPECT_EQ(r.out, names + std::to_string(changed) + " of " + std::to_string(modules.size()) +
                         " modules re-indented\n");
    auto after = Tree(dir.path());
    EXPECT_EQ(after.at("tree/gen/notes.txt"), "x = 1\n");
    after.erase("tree/gen/notes.txt");
    EXPECT_EQ(after, want);  // no work file, no backup, nothing else
    for (const auto& [name, bytes] : modules) {
      const struct stat now = StatOf(dir / name);
      EXPECT_EQ(now.st_mode, before[name].st_mode) << name;
      if (want[name] == bytes) {  // not touched
        EXPECT_EQ(now.st_ino, before[name].st_ino) << name;
        EXPECT_EQ(now.st_mtim.tv_nsec, before[name].st_mtim.tv_nsec) << name;
        EXPECT_EQ(now.st_mtim.tv_sec, before[name].st_mtim.tv_sec) << name;
      }
    }
    const RunResult check = Tavlo(dir, {"--check", "tree"});
    // Nothing would change; a module whose nesting is wrong still fails the check.
    EXPECT_EQ(check.status, check.err.find(": ") == std::string::npos ? 0 : 1) << check.out << check.err;
    EXPECT_EQ(check.out, "0 of " + std::to_string(modules.size()) + " modules would change\n");
  }
}

TEST(ProjectE2eTest, ManyAtOnceSaysWhatOneAtATimeSays) {
  TempDir dir;
  PlantModules(dir);
  dir.Write("tree/gen/LONG.BAS", std::string(40000, 'x') + "\r\n");
  for (const char* mode : {"--check", "--diff"}) {
    SCOPED_TRACE(mode);
    const RunResult one = Tavlo(dir, {mode, "--jobs", "1", "tree"});
    const RunResult many = Tavlo(dir, {mode, "--jobs", "8", "tree"});
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(Errors(one.err), "tavlo: tree/gen/LONG.BAS: Illegal function call\n");
  }
}

TEST(ProjectE2eTest, BadEntriesAreNamedAndTheOthersDone) {
  TempDir dir;
  fs::create_directories(dir / "t/sub");
  fs::create_directories(dir / "elsewhere");
  const std::string raw = "DO\r\nx = 1\r\nLOOP\r\n";
  dir.Write("t/A.BAS", raw);
  dir.Write("t/sub/B.BAS", raw);
  dir.Write("elsewhere/E.BAS", raw);
  ASSERT_EQ(symlink("..", (dir / "t/sub/up.bas").c_str()), 0);        // a link up the tree
  ASSERT_EQ(symlink("../elsewhere", (dir / "t/far").c_str()), 0);       // a link to a directory
  ASSERT_EQ(symlink("../elsewhere/E.BAS", (dir / "t/E.BAS").c_str()), 0);  // a link to a module
  ASSERT_EQ(symlink("A.BAS", (dir / "t/Z.BAS").c_str()), 0);           // the same module again
  ASSERT_EQ(symlink("loop.bas", (dir / "t/loop.bas").c_str()), 0);     // a link to itself
  ASSERT_EQ(mkfifo((dir / "t/PIPE.BAS").c_str(), 0644), 0);
  const RunResult r = Tavlo(dir, {"--write", "t", "t/missing.bas", "t/PIPE.BAS"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "t/A.BAS\nt/E.BAS\nt/sub/B.BAS\n3 of 3 modules re-indented, 4 errors\n");
  EXPECT_EQ(r.err,
            "tavlo: t/PIPE.BAS: cannot be read\n"
            "tavlo: t/Z.BAS: the same module as t/A.BAS, written once\n"
            "tavlo: t/loop.bas: cannot be read\n"
            "tavlo: t/missing.bas: no such file or directory\n"
            "tavlo: t/PIPE.BAS: not a regular file\n");
  const std::string done = Filtered(dir, raw);
  EXPECT_EQ(dir.Files().size(), 0u);
  EXPECT_EQ(ReadFile(dir / "t/A.BAS"), done);
  EXPECT_EQ(ReadFile(dir / "t/sub/B.BAS"), done);
  // The module behind the link is written; the links stay links.
  EXPECT_EQ(ReadFile(dir / "elsewhere/E.BAS"), done);
  EXPECT_TRUE(S_ISLNK(StatOf(dir / "t/E.BAS").st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(dir / "t/Z.BAS").st_mode));
  EXPECT_TRUE(S_ISFIFO(StatOf(dir / "t/PIPE.BAS").st_mode));
  EXPECT_EQ(Tree(dir / "elsewhere").size(), 1u);
}

TEST(ProjectE2eTest, ABusyModuleIsAnErrorAndTheOthersAreWritten) {
  TempDir dir;
  const std::string raw = "DO\r\nx = 1\r\nLOOP\r\n";
  dir.Write("A.BAS", raw);
  dir.Write("B.BAS", raw);
  // Another run holds B.
  const int held = open((dir / "B.BAS").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const RunResult r = Tavlo(dir, {"--write", "A.BAS", "B.BAS"});
  close(held);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "A.BAS\n1 of 1 module re-indented, 1 error\n");
  EXPECT_EQ(r.err, "tavlo: B.BAS is busy: another run is re-indenting it\n");
  EXPECT_EQ(ReadFile(dir / "B.BAS"), raw);
  EXPECT_EQ(dir.Files().size(), 2u);
}

TEST(ProjectE2eTest, BackupsAsThePlainFormKeepsThem) {
  TempDir dir;
  const std::string raw = "DO\nx = 1\nLOOP\n";
  dir.Write("prog.bas", raw);
  dir.Write("prog.bak", "an old backup");
  ASSERT_EQ(chmod((dir / "prog.bas").c_str(), 0640), 0);
  const RunResult r = Tavlo(dir, {"--write", "--backup", "--quiet", "prog.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{"prog.bas", Filtered(dir, raw)}, {"prog.bak", raw}}));
  EXPECT_EQ(StatOf(dir / "prog.bas").st_mode & 07777, 0640u);
}

TEST(ProjectE2eTest, EditorConfigGivesTheSettingsTheOptionsDoNot) {
  TempDir dir;
  fs::create_directories(dir / "p/q/r");
  dir.Write("p/.editorconfig", "root = true\n\n[*.{bas,BAS}]\nindent_size = 2\ntavlo_first_tab = 1\n");
  dir.Write("p/q/.editorconfig", "[Q*.bas]\nindent_size = 6\n");
  dir.Write("p/q/r/.editorconfig", "[*\nthis is no .editorconfig\n");
  const std::string raw = "DO\nx = 1\nLOOP\n";
  for (const char* name : {"p/A.bas", "p/q/B.bas", "p/q/Q.bas", "p/q/r/C.bas", "p/q/r/D.bas"}) dir.Write(name, raw);
  const std::string broken =
      "tavlo: " + fs::canonical(dir.path()).string() +
      "/p/q/r/.editorconfig:1: not a line of an .editorconfig file; it is not used\n";

  const RunResult r = Tavlo(dir, {"--write", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, broken);  // once, for the two modules below it
  EXPECT_EQ(ReadFile(dir / "p/A.bas"), Filtered(dir, raw, {"1", "2"}));
  EXPECT_EQ(ReadFile(dir / "p/q/B.bas"), Filtered(dir, raw, {"1", "2"}));
  EXPECT_EQ(ReadFile(dir / "p/q/Q.bas"), Filtered(dir, raw, {"1", "6"}));
  EXPECT_EQ(ReadFile(dir / "p/q/r/C.bas"), Filtered(dir, raw));

  // Options typed win; the others still come from the files.
  dir.Write("p/A.bas", raw);
  EXPECT_EQ(Tavlo(dir, {"--write", "--indent", "4", "p/A.bas"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "p/A.bas"), Filtered(dir, raw, {"1", "4"}));
  // The plain command line reads none.
  dir.Write("p/A.bas", raw);
  EXPECT_EQ(Tavlo(dir, {"p/A"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "p/A.bas"), Filtered(dir, raw));
}

// The in-place run formats a large module in parts, each without knowing
// the ones before; lines kept as they stand must still be so.
TEST(ProjectE2eTest, ALargeModuleWithLinesAsTheyStandIsFormattedAsAWhole) {
  TempDir dir;
  std::string module;
  for (int i = 0; i < 12000; ++i) {
    module += "FOR i = 1 TO 2: PRINT i: NEXT i\r\n";
    if (i == 6000) module += "' tavlo: off\r\n";
    if (i == 9000) module += "' tavlo: on\r\n";
  }
  ASSERT_GT(module.size(), 256u * 1024);
  dir.Write("BIG.BAS", module);
  const std::string want = Filtered(dir, module);
  EXPECT_NE(want.find("' tavlo: off\r\nFOR i = 1 TO 2: PRINT i: NEXT i\r\n"), std::string::npos);
  const RunResult r = Tavlo(dir, {"BIG"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(dir / "BIG.BAS"), want);
}

}  // namespace
}  // namespace tavlo
