// Runs the real tavlo binary in fresh temporary directories and checks the
// screen, the exit status and every file it leaves behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "binary_runner.h"
#include "child_process.h"
#include "cli/command_line.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Files = std::map<std::string, std::string>;

// Exercises the plain form of the program, a module name with optional settings, on small modules.
// Tavlo runs it to its end in a temporary directory, and the tests compare the echo on the screen,
// the status and the map of files. That map shows how far a run got: a .BAK file means the old
// module was moved aside, and a remaining .@$@ file means the run stopped after starting its work
// file. The tests for a full disk and for a break start the process themselves, as they need a
// size limit or a signal.
const std::string kBinary = TAVLO_BINARY;
const std::string kData = TAVLO_TEST_DATA;

RunResult Tavlo(const TempDir& dir, const std::vector<std::string>& arguments) {
  return RunBinary(kBinary, arguments, dir.path());
}

// What the screen shows for a work file: one empty line, then each line.
std::string Screen(std::string work) {
  std::string screen = "\n";
  for (std::size_t i = 0; i < work.size(); ++i) {
    // Only a carriage return right before a line feed is dropped: "a\r\nb\rc" becomes "\na\nb\rc".
    if (work[i] == '\r' && i + 1 < work.size() && work[i + 1] == '\n') continue;
    screen += work[i];
  }
  return screen;
}

// Arguments made only of spaces count as no arguments.
TEST(InPlaceTest, UsageWhenThereIsNothingToDo) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"   "}, {" ", " "}}) {
    TempDir dir;
    RunResult r = Tavlo(dir, arguments);
    EXPECT_EQ(r.out, UsageText());  // not a terminal: no screen clearing bytes
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.Files().empty());
  }
}

TEST(InPlaceTest, FixturesAreReindentedAndTheOldModuleKept) {
  for (const char* name : {"BLOCKS", "NUMBERS", "NESTING", "UNIX", "LABELS"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string source = ReadFile(kData + "/" + name + ".BAS");
    const std::string expected = ReadFile(kData + "/" + name + ".expected");
    // An empty module formats to an empty one, so without this check an empty fixture could pass
    // while testing nothing.
    ASSERT_FALSE(source.empty());
    dir.Write(std::string(name) + ".BAS", source);
    RunResult r = Tavlo(dir, {name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Screen(expected));
    EXPECT_EQ(dir.Files(), (Files{{std::string(name) + ".BAS", expected}, {std::string(name) + ".BAK", source}}));
    // A second run changes nothing but the backup.
    RunResult again = Tavlo(dir, {name});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(dir.Files(), (Files{{std::string(name) + ".BAS", expected}, {std::string(name) + ".BAK", expected}}));
  }
}

// The extension .txt gives way to that of a module, and the files on disk keep their lower-case
// names, the old backup included. The settings 2 and 4 add up to the six spaces in front of the
// line.
TEST(InPlaceTest, NamesAreFoundWhateverTheirCase) {
  TempDir dir;
  dir.Write("prog.bas", "x = 1\r\n");
  dir.Write("prog.bak", "old backup");
  RunResult r = Tavlo(dir, {"prog.txt", "2", "4"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"prog.bas", "      x = 1\r\n"}, {"prog.bak", "x = 1\r\n"}}));
}

// With no backup to reuse, the new name is in capitals, while the module keeps its own spelling.
TEST(InPlaceTest, NewBackupTakesTheUpperCaseName) {
  TempDir dir;
  dir.Write("Prog.Bas", "x = 1\r\n");
  EXPECT_EQ(Tavlo(dir, {"prog"}).status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"Prog.Bas", "        x = 1\r\n"}, {"PROG.BAK", "x = 1\r\n"}}));
}

TEST(InPlaceTest, ModuleInAnotherDirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "src").c_str(), 0755), 0);
  dir.Write("src/prog.bas", "DO\r\nLOOP\r\n");
  RunResult r = Tavlo(dir, {"src/prog"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir / "src/prog.bas"), "        DO\r\n        LOOP\r\n");
  // Only the file name is put in capitals; the directory part stays as given.
  EXPECT_EQ(ReadFile(dir / "src/PROG.BAK"), "DO\r\nLOOP\r\n");
}

TEST(InPlaceTest, EmptyModuleIsAModuleOfNoLines) {
  // What follows a Ctrl-Z stays, unless it is padding.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"\x1a rest", "\x1a rest"}, {std::string("\x1a\0\x1a", 3), ""}};
  for (const auto& [source, want] : cases) {
    TempDir dir;
    dir.Write("E.BAS", source);
    RunResult r = Tavlo(dir, {"e"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\n");
    // The third source is nothing but Ctrl-Z and zero bytes, so the module ends up empty, but the
    // backup still holds all three bytes.
    EXPECT_EQ(dir.Files(), (Files{{"E.BAS", want}, {"E.BAK", source}}));
  }
}

TEST(InPlaceTest, MissingOrUnreadableSource) {
  TempDir dir;
  RunResult r = Tavlo(dir, {"nothere"});
  EXPECT_EQ(r.out, "\nError while opening files\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(dir.Files().empty());

  // A directory can match the name but cannot be read as a module. Files leaves directories out,
  // so the map below is empty.
  ASSERT_EQ(mkdir((dir / "D.BAS").c_str(), 0755), 0);
  r = Tavlo(dir, {"d"});
  EXPECT_EQ(r.out, "\nError while opening files\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(dir.Files().empty());
}

TEST(InPlaceTest, WorkFileThatCannotBeCreated) {
  TempDir dir;
  dir.Write("P.BAS", "x\r\n");
  // Unlike a link to another file or a named pipe at this name, a directory is not replaced, and
  // the run ends before anything is renamed.
  ASSERT_EQ(mkdir((dir / "P.@$@").c_str(), 0755), 0);
  RunResult r = Tavlo(dir, {"p"});
  EXPECT_EQ(r.out, "\nError while opening files\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.Files(), (Files{{"P.BAS", "x\r\n"}}));
}

// Here the work name leads to the module itself, so opening it for writing and cutting it to
// nothing would destroy the source before it was read. The run must refuse.
TEST(InPlaceTest, WorkFileLinkedToTheModuleIsNeverEmptied) {
  for (bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    TempDir dir;
    dir.Write("P.BAS", "x = 1\r\n");
    int linked = symbolic ? symlink("P.BAS", (dir / "P.@$@").c_str()) : link((dir / "P.BAS").c_str(), (dir / "P.@$@").c_str());
    ASSERT_EQ(linked, 0);
    RunResult r = Tavlo(dir, {"p"});
    EXPECT_EQ(r.out, "\nError while opening files\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ReadFile(dir / "P.BAS"), "x = 1\r\n");
    EXPECT_EQ(dir.Files().count("P.BAK"), 0u);
  }
}

// The work file is complete before the old module is moved to the backup name. When that step is
// refused the second rename must not follow, so all three files remain. The system's rename goes
// by the directory's permissions and would replace a read-only file, so the refusal has to come
// from the program.
TEST(InPlaceTest, ReadOnlyBackupStopsTheFirstRename) {
  TempDir dir;
  dir.Write("P.BAS", "x = 1\r\n");
  dir.Write("P.BAK", "keep me");
  ASSERT_EQ(chmod((dir / "P.BAK").c_str(), 0444), 0);
  RunResult r = Tavlo(dir, {"p"});
  EXPECT_EQ(r.out, "\n        x = 1\n\nFile already exists in line 0 of module TAVLO    at address 0001:0501\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.Files(), (Files{{"P.BAS", "x = 1\r\n"}, {"P.BAK", "keep me"}, {"P.@$@", "        x = 1\r\n"}}));
}

TEST(InPlaceTest, DiskFull) {
  TempDir dir;
  dir.Write("P.BAS", "x = 1\r\n");
  // Room for one byte of the work file.
  testing_support::ChildOptions options{{"p"}, dir.path(), true};
  // The limit applies to files and not to the pipe that carries the screen. The one byte that fits
  // is the first space of the indentation, hence the work file " ".
  options.fileSizeLimit = 1;
  testing_support::Child child(kBinary, options);
  EXPECT_EQ(child.Finish(), 2);
  EXPECT_NE(child.output().find("\nDisk full in line 0 of module TAVLO    at address "), std::string::npos)
      << child.output();
  EXPECT_EQ(dir.Files(), (Files{{"P.BAS", "x = 1\r\n"}, {"P.@$@", " "}}));
}

// The settings are judged before any file is opened. 40000 is above 32767, the largest 16-bit
// integer, 1E400 is beyond a double, and 1.5% puts a fraction under the integer suffix.
TEST(InPlaceTest, BadSettingsEndBeforeAnyFileIsTouched) {
  struct Case {
    std::string word;
    std::string report;
  };
  const Case cases[] = {
      {"40000", "\nOverflow in line 0 of module TAVLO    at address 0001:0203\n"},
      {"1E400", "\nOverflow in line 0 of module TAVLO    at address 0001:0201\n"},
      {"1.5%", "\nType mismatch in line 0 of module TAVLO    at address 0001:0202\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("PROG.BAS", "x\r\n");
    RunResult r = Tavlo(dir, {"prog", c.word});
    EXPECT_EQ(r.out, c.report);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.Files(), (Files{{"PROG.BAS", "x\r\n"}}));
  }
}

TEST(InPlaceTest, RunTimeErrorInTheLoopLeavesTheModule) {
  TempDir dir;
  // The second line is one character longer than 32767. By then the first line has been written,
  // so it alone is in the work file, and no rename takes place.
  const std::string source = "x = 1\r\n" + std::string(32768, 'y') + "\r\n";
  dir.Write("P.BAS", source);
  RunResult r = Tavlo(dir, {"p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "\n        x = 1\n\nIllegal function call in line 0 of module TAVLO    at address 0001:0301\n");
  EXPECT_EQ(dir.Files(), (Files{{"P.BAS", source}, {"P.@$@", "        x = 1\r\n"}}));
}

// With a named pipe as the module, the run can be stopped between two lines: it waits for more
// input for as long as the writing end is open.
TEST(InPlaceTest, BreakDuringTheRunLeavesTheSourceAndWholeLines) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "P.BAS").c_str(), 0644), 0);
  int outPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(outPipe[1], 1);
    close(outPipe[0]);
    close(outPipe[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    execl(kBinary.c_str(), kBinary.c_str(), "p", static_cast<char*>(nullptr));
    // _exit ends the forked copy without running the exit handlers or flushing the buffers it
    // shares with the test program.
    _exit(127);
  }
  close(outPipe[1]);
  // This open waits until the child has opened the pipe for reading, so the signal cannot come
  // before the module is open.
  int writer = open((dir / "P.BAS").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string lines = "FOR i = 1 TO 2\r\nPRINT i\r\n";
  ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Standard output is a pipe and so block-buffered: give the run time to
  // read both lines and block on the pipe waiting for a third.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // Closing the writer earlier would look like the end of the module and let the run finish
  // normally.
  close(writer);
  close(outPipe[0]);
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 plus 2, the number of SIGINT, returned by an ordinary exit and not by death from
  // the signal.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  Files files = dir.Files();
  EXPECT_EQ(files.count("P.BAK"), 0u);
  ASSERT_EQ(files.count("P.@$@"), 1u);
  const std::string work = files["P.@$@"];
  // How many lines have reached the file is not fixed, but a line must be there whole or not at
  // all. The loop body has 11 spaces, the 8 of the outer level and a step of 3.
  EXPECT_TRUE(work.empty() || work == "        FOR i = 1 TO 2\r\n" ||
              work == "        FOR i = 1 TO 2\r\n           PRINT i\r\n")
      << work;
  struct stat st;
  ASSERT_EQ(lstat((dir / "P.BAS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace tavlo
