// The real binary in a careless or hostile world: two runs on one module,
// links planted at the work file, the module saved anew during a run,
// standard output that fails, modules of every permission, named pipes
// where modules are looked for, and too little memory. Whatever happens,
// the user's code is all there afterwards and no other file is touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "child_process.h"
#include "engine/format_module.h"
#include "module_generator.h"

namespace tavlo {
namespace {

using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::ReadFile;
using testing_support::TempDir;
using Files = std::map<std::string, std::string>;

const std::string kBinary = TAVLO_BINARY;

// A module of a few megabytes, too large to go through the pipes and
// buffers at once, so that a run can be held by its output.
struct Module {
  // The bytes a test writes to BIG.BAS, and what the backup must hold after one successful run.
  std::string source;
  // The bytes BIG.BAS must hold after a run. They come from the generator, not from the binary
  // under test.
  std::string formatted;
};

// The module is generated on the first call and shared by the tests of this process, since the
// local is static. It is const, so no test can spoil it for the next.
const Module& Big() {
  static const Module big = [] {
    // Default settings, because the runs on this module expect the layout a plain command line
    // gives.
    testing_support::GeneratedModule m = testing_support::GenerateModule(
        12, FormatSettings{}, 120000, testing_support::ModuleEnd::Closed, testing_support::Endings::CrLf);
    return Module{m.source, m.expected};
  }();
  return big;
}

// With `pipeOutput` set the child writes into a pipe the test reads, so a test that stops reading
// can hold a large run in the middle. Callers that send output elsewhere pass false and fill in
// the other options themselves.
ChildOptions InDir(const TempDir& dir, std::vector<std::string> arguments, bool pipeOutput) {
  ChildOptions options;
  options.arguments = std::move(arguments);
  options.cwd = dir.path();
  options.pipeOutput = pipeOutput;
  return options;
}

// Asks lstat, so a symbolic link is reported as a link and not as the file it leads to. The result
// holds the file type as well as the permission bits, and is 0 if the path cannot be examined.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

TEST(HostileTest, ASecondRunOnAModuleInUseIsBusyByAnyName) {
  const Module& big = Big();
  TempDir dir;
  dir.Write("BIG.BAS", big.source);
  ASSERT_EQ(mkdir((dir / "other").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../BIG.BAS", (dir / "other/ALIAS.BAS").c_str()), 0);
  // The first run is held by its output, which the test does not read yet.
  Child first(kBinary, InDir(dir, {"big"}, true));
  // Once some output has arrived the first run is under way, and the unread rest keeps it from
  // ending while the second runs are tried.
  ASSERT_TRUE(first.ReadUntil(1000));
  // The same module is reached by its own name and through a symbolic link in another directory,
  // so a lock that went by the path alone would miss the second case.
  for (const auto& [cwd, name] : {std::pair{std::string(""), std::string("big")},
                                  std::pair{std::string("other"), std::string("alias")}}) {
    SCOPED_TRACE(name);
    ChildOptions options = InDir(dir, {name}, true);
    options.cwd = dir / cwd;
    options.errorPath = dir / "err.txt";
    Child second(kBinary, options);
    EXPECT_EQ(second.Finish(), 2);
    EXPECT_EQ(second.output(), "\nError while opening files\n");
    const std::string err = ReadFile(dir / "err.txt");
    // The text starts at "BAS" so that it matches whether the message names BIG.BAS or ALIAS.BAS.
    EXPECT_NE(err.find("BAS is busy"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Removed here because the comparison at the end expects just the module and its backup in the
    // directory.
    unlink((dir / "err.txt").c_str());
  }
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_EQ(dir.Files(), (Files{{"BIG.BAS", big.formatted}, {"BIG.BAK", big.source}}));
}

TEST(HostileTest, RunsStartedTogetherNeverLoseCode) {
  const Module& big = Big();
  constexpr int kTrials = 12;
  int bothSucceeded = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempDir dir;
    dir.Write("BIG.BAS", big.source);
    // Neither run writes to a pipe of the test, so waiting for one cannot hold up the other.
    Child one(kBinary, InDir(dir, {"big"}, false));
    Child two(kBinary, InDir(dir, {"BIG.BAS", "5", "3"}, false));
    const int first = one.Finish(), second = two.Finish();
    EXPECT_TRUE(first == 0 || first == 2) << first;
    EXPECT_TRUE(second == 0 || second == 2) << second;
    // Being busy is a fair answer for one run, but not for both: somebody must have had the
    // module.
    EXPECT_TRUE(first == 0 || second == 0);
    const Files files = dir.Files();
    // The module is re-indented, the old one kept, no work file left over.
    ASSERT_EQ(files.count("BIG.BAS"), 1u);
    EXPECT_EQ(files.at("BIG.BAS"), big.formatted);
    EXPECT_EQ(files.count("BIG.@$@"), 0u);
    ASSERT_EQ(files.count("BIG.BAK"), 1u);
    if (first == 0 && second == 0) {
      // Only one after the other: the later run read what the earlier wrote.
      ++bothSucceeded;
      // The backup is the module as the later run found it, which is already formatted. The source
      // is then in neither file, but formatting again gives the same bytes, so BIG.BAS is checked
      // alike in both branches.
      EXPECT_EQ(files.at("BIG.BAK"), big.formatted);
    } else {
      EXPECT_EQ(files.at("BIG.BAK"), big.source);
    }
  }
  // How often both succeed depends on timing, so the count is printed and not checked.
  std::printf("two runs started together %d times: both succeeded, one after the other, %d times\n", kTrials,
              bothSucceeded);
}

TEST(HostileTest, ALinkAtTheWorkFileNeverLeadsTheRunToAnotherFile) {
  struct Case {
    std::string name;
    bool symbolic;
  };
  for (const Case& c : {Case{"a symbolic link", true}, Case{"a hard link", false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("P.BAS", "x = 1\r\n");
    dir.Write("SECRET.TXT", "the user's own file\n");
    const std::string other = dir / "SECRET.TXT", work = dir / "P.@$@";
    // The link sits under the name the run uses for its work file. Opening that name and writing
    // through it would overwrite SECRET.TXT, by either kind of link.
    ASSERT_EQ(c.symbolic ? symlink(other.c_str(), work.c_str()) : link(other.c_str(), work.c_str()), 0);
    Child child(kBinary, InDir(dir, {"p"}, true));
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(dir.Files(), (Files{{"P.BAS", "        x = 1\r\n"}, {"P.BAK", "x = 1\r\n"},
                                  {"SECRET.TXT", "the user's own file\n"}}));
    // Reading P.BAS would follow a link, so the contents alone cannot show that the link itself
    // was renamed into place; the file type can.
    EXPECT_TRUE(S_ISREG(ModeOf(dir / "P.BAS")));
  }
}

TEST(HostileTest, AWorkFileThatIsANamedPipeIsReplaced) {
  TempDir dir;
  dir.Write("P.BAS", "x = 1\r\n");
  ASSERT_EQ(mkfifo((dir / "P.@$@").c_str(), 0644), 0);
  Child child(kBinary, InDir(dir, {"p"}, true));
  // Opening a named pipe for writing waits until a reader comes, and none does here. The time
  // limit turns such a wait into a failure.
  EXPECT_EQ(child.Finish(std::chrono::seconds(20)), 0);
  EXPECT_EQ(dir.Files(), (Files{{"P.BAS", "        x = 1\r\n"}, {"P.BAK", "x = 1\r\n"}}));
}

TEST(HostileTest, TheNewModuleKeepsThePermissionsOfTheOld) {
  // 0444 shows that a module without write permission is still replaced. The trace prints the mode
  // in decimal, so 0640 appears as 416.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    dir.Write("P.BAS", "x = 1\r\n");
    ASSERT_EQ(chmod((dir / "P.BAS").c_str(), mode), 0);
    Child child(kBinary, InDir(dir, {"p"}, true));
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(ReadFile(dir / "P.BAS"), "        x = 1\r\n");
    // The mask drops the file type bits that ModeOf also returns.
    EXPECT_EQ(ModeOf(dir / "P.BAS") & 07777, mode);
    EXPECT_EQ(ModeOf(dir / "P.BAK") & 07777, mode);
  }
}

TEST(HostileTest, AModuleSavedAnewDuringTheRunKeepsTheEdit) {
  const Module& big = Big();
  const std::string edit = "PRINT \"the user's edit\"\r\n";
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> change;
    // What BIG.BAS must hold in the end: the edit, or the source where just the times were
    // changed. Even that touch counts as a change and stops the run.
    std::string after;
  };
  const Case cases[] = {
      {"saved by a rename",
       [&](const TempDir& dir) {
         dir.Write("BIG.NEW", edit);
         // The rename puts a different file under the module's name, while the run may still hold
         // the old one open.
         ASSERT_EQ(rename((dir / "BIG.NEW").c_str(), (dir / "BIG.BAS").c_str()), 0);
       },
       edit},
      {"written over", [&](const TempDir& dir) { dir.Write("BIG.BAS", edit); }, edit},
      {"touched only",
       [](const TempDir& dir) { ASSERT_EQ(utimensat(AT_FDCWD, (dir / "BIG.BAS").c_str(), nullptr, 0), 0); },
       big.source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("BIG.BAS", big.source);
    Child child(kBinary, InDir(dir, {"big"}, true));
    // The change must come after the run has started on the module and before it ends; waiting for
    // the first output and leaving the rest unread gives that moment.
    ASSERT_TRUE(child.ReadUntil(1000));
    c.change(dir);
    EXPECT_EQ(child.Finish(), 2);
    const std::string& out = child.output();
    // Cuts out the last line. The search starts at size - 2 to pass over the final newline: in
    // "a\nb\n" it starts at 2, finds the newline at 1, and the text from 2 on is "b\n".
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "BIG.BAS changed during the run; it is unchanged\n");
    // The module stands alone: no backup was made and no work file stayed behind.
    EXPECT_EQ(dir.Files(), (Files{{"BIG.BAS", c.after}}));
  }
}

TEST(HostileTest, AWorkFileReplacedDuringTheRunIsLeftAloneAndNothingRenamed) {
  const Module& big = Big();
  TempDir dir;
  dir.Write("BIG.BAS", big.source);
  Child child(kBinary, InDir(dir, {"big"}, true));
  ASSERT_TRUE(child.ReadUntil(1000));
  dir.Write("BIG.NEW", "someone else's\n");
  // Another file now has the work file's name. Renaming it over BIG.BAS would lose the module, and
  // deleting it would lose someone else's text, so the run must do neither.
  ASSERT_EQ(rename((dir / "BIG.NEW").c_str(), (dir / "BIG.@$@").c_str()), 0);
  EXPECT_EQ(child.Finish(), 2);
  EXPECT_NE(child.output().find("BIG.@$@ changed during the run; BIG.BAS is unchanged\n"), std::string::npos);
  EXPECT_EQ(dir.Files(), (Files{{"BIG.BAS", big.source}, {"BIG.@$@", "someone else's\n"}}));
}

// Where standard output goes in a failing-output case.
enum class Output { DevFull, Closed, PipeWithoutReader };

struct OutputRun {
  int status;
  std::string err;
};

// Runs the binary with an output that cannot take its text and returns the status and standard
// error. Input goes through a file, so the test need not feed the child while waiting for it;
// empty input leaves standard input as the options have it by default.
OutputRun RunWithFailingOutput(const TempDir& dir, const std::vector<std::string>& arguments, Output output,
                               const std::string& input = "") {
  ChildOptions options = InDir(dir, arguments, false);
  options.errorPath = dir / "err.out";
  if (!input.empty()) {
    dir.Write("in.txt", input);
    options.inputPath = dir / "in.txt";
  }
  int ends[2] = {-1, -1};
  switch (output) {
    case Output::DevFull:
      options.outputPath = "/dev/full";
      break;
    case Output::Closed:
      options.closeOutput = true;
      break;
    case Output::PipeWithoutReader:
      if (pipe(ends) != 0) return {-1, "pipe failed"};
      // The read end is closed before the child starts, so its very first write finds no reader.
      close(ends[0]);
      options.outputFd = ends[1];
      break;
  }
  Child child(kBinary, options);
  // The child has its own copy of the write end by now; -1 marks the cases that made no pipe.
  if (ends[1] >= 0) close(ends[1]);
  const int status = child.Finish(std::chrono::seconds(30));
  OutputRun run{status, ReadFile(dir / "err.out")};
  unlink((dir / "err.out").c_str());
  return run;
}

TEST(HostileTest, StandardOutputThatFailsIsAnErrorInEveryOptionForm) {
  const Module& big = Big();
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "tree").c_str(), 0755), 0);
  dir.Write("tree/A.BAS", "x = 1\r\n");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string input;
  };
  const Case cases[] = {
      {"the filter", {"-"}, big.source},
      {"the filter of a small module", {"-"}, "x = 1\r\n"},
      {"--check", {"--check", "tree"}, ""},
      {"--diff", {"--diff", "tree"}, ""},
      {"--help", {"--help"}, ""},
      {"--version", {"--version"}, ""},
  };
  for (const Case& c : cases) {
    for (const Output output : {Output::DevFull, Output::Closed, Output::PipeWithoutReader}) {
      SCOPED_TRACE(c.name + ", output " + std::to_string(static_cast<int>(output)));
      const OutputRun run = RunWithFailingOutput(dir, c.arguments, output, c.input);
      // A check that finds a module to change, as it does in A.BAS, would otherwise end with 1;
      // the failed output must win over that.
      EXPECT_EQ(run.status, 2);
      // Beside where the nesting went wrong, one line says so.
      std::size_t said = 0, cannotWrite = 0;
      for (std::size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1) {
        if (run.err.compare(at, 7, "tavlo: ") == 0) ++said;
        if (run.err.compare(at, 37, "tavlo: cannot write standard output: ") == 0) ++cannotWrite;
        // Without this break a last line lacking its newline would make find return npos, and npos
        // + 1 is 0, so the loop would start over for ever.
        if (run.err.find('\n', at) == std::string::npos) break;
      }
      // A "cannot write" line also counts here, so both counts being 1 means it is the sole
      // message of the program.
      EXPECT_EQ(said, 1u) << run.err;
      EXPECT_EQ(cannotWrite, 1u) << run.err;
    }
  }
  // The module itself is never touched by the filter or a check.
  EXPECT_EQ(ReadFile(dir / "tree/A.BAS"), "x = 1\r\n");
}

TEST(HostileTest, TheScreenOfThePlainFormMayFailWithoutHarmToTheModule) {
  for (const Output output : {Output::DevFull, Output::Closed, Output::PipeWithoutReader}) {
    SCOPED_TRACE(static_cast<int>(output));
    TempDir dir;
    dir.Write("P.BAS", "x = 1: y = 2\r\n");
    // A new file gets the lowest free descriptor. With standard output closed that could be 1, and
    // the screen text would then land in a file of the run.
    const OutputRun run = RunWithFailingOutput(dir, {"p"}, output);
    EXPECT_EQ(run.status, 0);
    // With standard output closed, no file of the run takes its place.
    EXPECT_EQ(ReadFile(dir / "P.BAS"), "        x = 1\r\n        y = 2\r\n");
    EXPECT_EQ(ReadFile(dir / "P.BAK"), "x = 1: y = 2\r\n");
  }
}

TEST(HostileTest, NamedPipesAmongModulesAreNamedAndSkipped) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "tree").c_str(), 0755), 0);
  dir.Write("tree/A.BAS", "x = 1\r\n");
  dir.Write("tree/C.BAS", "        y = 2\r\n");
  ASSERT_EQ(mkfifo((dir / "tree/B.BAS").c_str(), 0644), 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check", "tree"}, std::vector<std::string>{"--check", "tree/B.BAS", "tree"}}) {
    ChildOptions options = InDir(dir, arguments, true);
    options.errorPath = dir / "err.out";
    Child child(kBinary, options);
    const int status = child.Finish(std::chrono::seconds(20));
    ASSERT_NE(status, -1) << "the check waited on the named pipe";
    EXPECT_EQ(status, 2);
    // Each argument after --check meets the pipe once: "tree" alone gives 1 error, and naming
    // tree/B.BAS as well gives 2.
    const std::size_t errors = arguments.size() - 1;
    // A.BAS and C.BAS make up the 2 modules; the pipe counts as an error, not as a module.
    EXPECT_EQ(child.output(), "tree/A.BAS\n1 of 2 modules would change, " + std::to_string(errors) +
                                  (errors == 1 ? " error\n" : " errors\n"));
    const std::string err = ReadFile(dir / "err.out");
    EXPECT_NE(err.find("tree/B.BAS"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(errors)) << err;
  }
}

// AddressSanitizer maps terabytes of shadow memory at start-up, so a run
// of a sanitizer build cannot be given a small limit on its memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kMemoryCanBeLimited = false;
#else
constexpr bool kMemoryCanBeLimited = true;
#endif
#else
// A compiler that offers neither the macros nor __has_feature is taken to build without a
// sanitizer.
constexpr bool kMemoryCanBeLimited = true;
#endif

TEST(HostileTest, AModuleTooLargeForTheMemoryIsItsOwnError) {
  if (!kMemoryCanBeLimited) GTEST_SKIP() << "a sanitizer build cannot run with a limit on its memory";
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "tree").c_str(), 0755), 0);
  dir.Write("tree/A.BAS", "x = 1\r\n");
  std::string huge;
  huge.reserve(96u << 20);
  while (huge.size() < (96u << 20)) huge += "PRINT \"a line of a module that does not fit\"\r\n";
  dir.Write("tree/B.BAS", huge);
  huge.clear();
  // clear keeps the capacity, so this asks for the 96 MiB to be given back before the child
  // starts.
  huge.shrink_to_fit();
  dir.Write("tree/C.BAS", "        y = 2\r\n");
  ChildOptions options = InDir(dir, {"--check", "tree"}, true);
  options.errorPath = dir / "err.out";
  // The limit is 160 MiB and B.BAS takes 96 of them, so a second copy of its text cannot fit
  // beside the first.
  options.addressSpaceLimit = 160L << 20;
  Child child(kBinary, options);
  const int status = child.Finish();
  EXPECT_EQ(status, 2);
  // C.BAS comes after the module that failed and is still counted, so running out of memory ends
  // the work on that module and not the whole check.
  EXPECT_EQ(child.output(), "tree/A.BAS\n1 of 2 modules would change, 1 error\n");
  EXPECT_EQ(ReadFile(dir / "err.out"), "tavlo: tree/B.BAS: Out of string space\n");
}

}  // namespace
}  // namespace tavlo
