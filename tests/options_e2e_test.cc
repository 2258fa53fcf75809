// Runs the real tavlo binary in its option forms: help, version, the filter,
// --check and --diff on a tree, and the mistakes of the option form.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "cli/options.h"
#include "engine/line_loop.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Words = std::vector<std::string>;

// Both paths are fixed at compile time by macros. RunOnTerminal uses this one as the file to
// execute as well as the child's argv[0].
const std::string kBinary = TAVLO_BINARY;
const std::string kData = TAVLO_TEST_DATA;

// The temporary directory goes along as the working directory, so tests name modules by relative
// paths such as "t/A.BAS" and expect the same paths back in the messages.
RunResult Tavlo(const TempDir& dir, const Words& arguments, const std::string& input = "") {
  return RunBinary(kBinary, arguments, dir.path(), input);
}

// Every regular file under `root`, by its path below it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  // A map sorts by path, so two snapshots compare equal whatever order the directory entries came
  // in.
  std::map<std::string, std::string> files;
  // The iterator does not descend into links to directories by default, so the link "up" in
  // CheckTree cannot send it round in circles.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied)) {
    // is_regular_file() follows links, so the second test is what leaves out a link that points to
    // a file.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[std::filesystem::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

TEST(OptionsE2eTest, HelpAndVersion) {
  TempDir dir;
  for (const char* help : {"--help", "-h"}) {
    RunResult r = Tavlo(dir, {help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, HelpText());
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);  // no screen clearing
    EXPECT_EQ(r.err, "");
  }
  RunResult r = Tavlo(dir, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tavlo 1.0.0\n");
  EXPECT_TRUE(dir.Files().empty());
}

// Each mistake must end with status 2 and leave standard output empty. An option at the end of the
// line ("--indent") and one with nothing after its equals sign ("--first-tab=") give the same kind
// of message.
TEST(OptionsE2eTest, MistakesAreOneLineOnStandardError) {
  struct Case {
    Words arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "tavlo: unknown option --frobnicate; see tavlo --help\n"},
      {{"--check", "-v", "."}, "tavlo: unknown option -v; see tavlo --help\n"},
      {{"--check", "--indent"}, "tavlo: option --indent needs a value\n"},
      {{"--diff", "--first-tab=", "."}, "tavlo: option --first-tab needs a value\n"},
      {{"--check"}, "tavlo: --check needs a PATH\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    RunResult r = Tavlo(dir, c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A word that begins with "-" and a letter is an option, even where a
// module's name stands; "--" lets such a module be named.
TEST(OptionsE2eTest, ADashAndALetterIsAnOptionWhereverItStands) {
  TempDir dir;
  dir.Write("-PROG.BAS", "x = 1\r\n");
  RunResult r = Tavlo(dir, {"-prog"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tavlo: unknown option -prog; see tavlo --help\n");
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{"-PROG.BAS", "x = 1\r\n"}}));
  // After "--" the same kind of word is taken as a name, and the module is rewritten with eight
  // spaces before its statement.
  r = Tavlo(dir, {"--write", "--", "-PROG.BAS"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{"-PROG.BAS", "        x = 1\r\n"}}));
}

TEST(OptionsE2eTest, FilterWritesTheWorkFileBytesAndTouchesNoFile) {
  for (const char* name : {"BLOCKS", "NUMBERS", "NESTING", "UNIX"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string source = ReadFile(kData + "/" + name + ".BAS");
    RunResult r = Tavlo(dir, {"-"}, source);
    // Nesting errors do not change the filter's status: NESTING puts two messages on standard
    // error and still ends with 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReadFile(kData + "/" + name + ".expected"));
    // Standard error says only where the nesting went wrong.
    EXPECT_EQ(r.err, std::string(name) == "NESTING" ? "-:2: END IF without an open block\n-:3: FOR is never closed\n"
                                                    : "");
    EXPECT_TRUE(dir.Files().empty());
  }
  TempDir dir;
  // The two numbers are the first tab and the indent. A statement outside any block gets 2 + 4 = 6
  // spaces, one inside the DO gets 6 + 4 = 10. The input's last line has no line end, and the
  // output gives it an LF.
  RunResult r = Tavlo(dir, {"-", "2,4"}, "DO\nx = 1\nLOOP");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "      DO\n          x = 1\n      LOOP\n");
  // The settings may also be joined to the dash by commas. Here DO gets 1 + 1 = 2 spaces and its
  // body 3, and the CR LF line ends are kept.
  r = Tavlo(dir, {"-,1,1"}, "DO\r\nx = 1\r\nLOOP\r\n");
  EXPECT_EQ(r.out, "  DO\r\n   x = 1\r\n  LOOP\r\n");
  // Empty input gives empty output and success, not a lone line end.
  r = Tavlo(dir, {"-"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// Modules of the dialects, written in them, give no marker in their own
// dialect, and are re-indented already once they are; under QuickBASIC's
// rules the same modules are flagged.
TEST(OptionsE2eTest, DialectModulesInTheFilterAndTheCheck) {
  struct Fixture {
    const char* name;
    const char* dialect;
  };
  for (const Fixture f : {Fixture{"FBSHAPES", "fb"}, Fixture{"QB64DEMO", "qb64"}, Fixture{"FBFIELDS", "fb"},
                          Fixture{"QB64LBLS", "qb64"}}) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const std::string source = ReadFile(kData + "/" + f.name + ".BAS");
    const std::string expected = ReadFile(kData + "/" + f.name + ".expected");
    RunResult r = Tavlo(dir, {"--dialect", f.dialect, "-"}, source);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.find(kNestingMarker), std::string::npos);
    EXPECT_EQ(r.err, "");
    // Feeding the expected text back must give it unchanged. This run also puts the dialect after
    // the dash and in its "=" form, where the run before had it in front as two words.
    r = Tavlo(dir, {"-", "--dialect=" + std::string(f.dialect)}, expected);
    EXPECT_EQ(r.out, expected);
    r = Tavlo(dir, {"-"}, source);
    EXPECT_NE(r.out.find(kNestingMarker), std::string::npos);
    dir.Write("m.bas", expected);
    r = Tavlo(dir, {"--check", "--dialect", f.dialect, "m.bas"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 of 1 module would change\n");
    dir.Write("m.bas", source);
    r = Tavlo(dir, {"--diff", "--dialect", f.dialect, "m.bas"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("+++ m.bas (re-indented)"), std::string::npos);
  }
}

TEST(OptionsE2eTest, FilterReportsOnStandardError) {
  TempDir dir;
  // The first line could be laid out, but the overlong second one fails the run, and then nothing
  // at all may reach standard output.
  RunResult r = Tavlo(dir, {"-"}, "x = 1\r\n" + std::string(40000, 'y') + "\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\nIllegal function call in line 0 of module TAVLO    at address 0001:0301\n");
  r = Tavlo(dir, {"-", "1.5%"}, "x\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\nType mismatch in line 0 of module TAVLO    at address 0001:0202\n");
}

// A tree of modules for --check and --diff: some re-indented already, some
// not, nested directories, a link back up the tree, a link to nowhere and,
// unless the tests run as root, who reads anything, a module nobody may read.
class CheckTree {
 public:
  // Four modules can be read: A.BAS and C.Bas would change, b.bas and d.BaS would not. The
  // extensions differ in case on purpose of the counts below, which include them all but not
  // notes.txt.
  CheckTree() {
    std::filesystem::create_directories(dir_ / "t/sub/deep");
    dir_.Write("t/A.BAS", "x = 1\r\nDO\r\nLOOP\r\n");
    dir_.Write("t/b.bas", "        x = 1\r\n");
    dir_.Write("t/sub/C.Bas", "FOR i = 1 TO 2\nPRINT i\nNEXT\n");
    dir_.Write("t/sub/deep/d.BaS", "' done\n        y = 2\n");
    dir_.Write("t/sub/notes.txt", "not a module\n");
    // A link's target is resolved from the directory holding the link, so ".." in t/sub leads back
    // to t.
    EXPECT_EQ(symlink("..", (dir_ / "t/sub/up").c_str()), 0);
    EXPECT_EQ(symlink("nowhere.bas", (dir_ / "t/GONE.BAS").c_str()), 0);
    if (geteuid() == 0) {
      std::cout << "[   NOTE   ] running as root, who reads any file: the module of mode 000 is left out, and the "
                   "link to nowhere stands for the entry that cannot be read\n";
    } else {
      dir_.Write("t/sub/locked.bas", "x = 1\r\n");
      EXPECT_EQ(chmod((dir_ / "t/sub/locked.bas").c_str(), 0), 0);
    }
    // The snapshot has to come after the last entry is planted, or the destructor would report the
    // tree's own setup as a change.
    before_ = Tree(dir_.path());
  }
  // The body runs before the members are destroyed, so the directory still exists when it is read
  // again.
  ~CheckTree() { EXPECT_EQ(Tree(dir_.path()), before_) << "a check wrote to the tree"; }

  const TempDir& dir() const { return dir_; }
  // The messages for the entries that cannot be read, in walk order.
  std::string UnreadableErrors() const {
    std::string err = "tavlo: t/GONE.BAS: cannot be read\n";
    if (geteuid() != 0) err += "tavlo: t/sub/locked.bas: cannot be read\n";
    return err;
  }
  // This count must agree with the number of lines UnreadableErrors gives, since the tests expect
  // both from one run.
  std::string Errors() const { return geteuid() == 0 ? "1 error" : "2 errors"; }

 private:
  TempDir dir_;
  std::map<std::string, std::string> before_;
};

TEST(OptionsE2eTest, CheckNamesWhatWouldChange) {
  CheckTree tree;
  RunResult r = Tavlo(tree.dir(), {"--check", "t"});
  // Errors outrank changes: two modules would change, which alone gives status 1, but the
  // unreadable entries make it 2. They are not counted among the 4 modules.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "t/A.BAS\nt/sub/C.Bas\n2 of 4 modules would change, " + tree.Errors() + "\n");
  EXPECT_EQ(r.err, tree.UnreadableErrors());

  r = Tavlo(tree.dir(), {"--check", "t/sub/deep", "t/b.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 of 2 modules would change\n");
  EXPECT_EQ(r.err, "");

  r = Tavlo(tree.dir(), {"--check", "t/A.BAS", "t/sub/deep/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "t/A.BAS\n1 of 2 modules would change\n");

  // A first tab of 7 and an indent of 1 make 8 spaces, which b.bas already has, so it would not
  // change. The missing path alone brings the status to 2.
  r = Tavlo(tree.dir(), {"--check", "--first-tab", "7", "--indent=1", "t/b.bas", "missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "0 of 1 module would change, 1 error\n");
  EXPECT_EQ(r.err, "tavlo: missing: no such file or directory\n");
}

TEST(OptionsE2eTest, DiffShowsWhatWouldChange) {
  CheckTree tree;
  RunResult r = Tavlo(tree.dir(), {"--diff", "t"});
  EXPECT_EQ(r.status, 2);
  // Each diff line keeps its module's own line end, CR LF for A.BAS and LF for C.Bas. With the
  // default settings FOR stands after 8 spaces and PRINT, one level deeper, after 11.
  EXPECT_EQ(r.out,
            "--- t/A.BAS\n"
            "+++ t/A.BAS (re-indented)\n"
            "@@ -1,3 +1,3 @@\n"
            "-x = 1\r\n-DO\r\n-LOOP\r\n"
            "+        x = 1\r\n+        DO\r\n+        LOOP\r\n"
            "--- t/sub/C.Bas\n"
            "+++ t/sub/C.Bas (re-indented)\n"
            "@@ -1,3 +1,3 @@\n"
            "-FOR i = 1 TO 2\n-PRINT i\n-NEXT\n"
            "+        FOR i = 1 TO 2\n+           PRINT i\n+        NEXT\n"
            "2 of 4 modules would change, " +
                tree.Errors() + "\n");
  EXPECT_EQ(r.err, tree.UnreadableErrors());
}

// Runs the binary with standard output on a pseudo-terminal in raw mode, so
// that the bytes arrive as written.
std::string RunOnTerminal(const Words& arguments, const std::string& cwd) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side cannot be opened until grantpt and unlockpt have succeeded. On failure the
  // returned text matches no expected output, so the calling test fails.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  // ptsname returns a pointer to static storage, so the name is copied at once.
  const std::string slaveName = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    termios mode{};
    tcgetattr(slave, &mode);
    // In its usual mode a terminal turns each LF written into CR LF, which would break the
    // comparison. The mode is set before execv so that it holds from the program's first byte.
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    const int null = open("/dev/null", O_RDWR);
    // Standard output alone goes to the terminal; input and error go to /dev/null, so messages
    // cannot mix with the bytes compared.
    dup2(null, 0);
    dup2(slave, 1);
    dup2(null, 2);
    // The child changes directory, which leaves the test process where it was. _exit ends it
    // without running the exit handlers or flushing the buffers copied from the parent.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(kBinary.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(kBinary.c_str(), argv.data());
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  // Reading comes before waitpid because a child that fills the terminal's buffer blocks until
  // someone reads; waiting first could hang both.
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed the terminal
    out.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  // Collects the ended child so that no zombie process stays behind.
  waitpid(pid, &status, 0);
  close(master);
  return out;
}

TEST(OptionsE2eTest, DiffIsColouredOnATerminal) {
  TempDir dir;
  dir.Write("A.BAS", "x = 1\n");
  // The colour is reset before each LF, and the closing count has no colour. A hunk of one line is
  // written "-1 +1", without the ",1".
  EXPECT_EQ(RunOnTerminal({"--diff", "A.BAS"}, dir.path()),
            "\x1b[1m--- A.BAS\x1b[m\n\x1b[1m+++ A.BAS (re-indented)\x1b[m\n\x1b[36m@@ -1 +1 @@\x1b[m\n"
            "\x1b[31m-x = 1\x1b[m\n\x1b[32m+        x = 1\x1b[m\n1 of 1 module would change\n");
  // The same command with its output captured by Tavlo must give the same text without the escape
  // codes.
  EXPECT_EQ(Tavlo(dir, {"--diff", "A.BAS"}).out,
            "--- A.BAS\n+++ A.BAS (re-indented)\n@@ -1 +1 @@\n-x = 1\n+        x = 1\n1 of 1 module would change\n");
}

}  // namespace
}  // namespace tavlo
