// End-to-end fault tests on a module of a few megabytes: the real binary is
// killed, interrupted, starved of disk space, refused its files and given
// extreme input, and every file it leaves behind is checked. What matters
// is that the user always keeps the module under its own name: NAME.BAS is
// the module as it was (with NAME.BAK a second name of it once the backup is
// made) or the complete new one beside NAME.BAK, never a part of one, and
// never missing.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "child_process.h"
#include "cli/command_line.h"
#include "engine/format_module.h"
#include "engine/line_loop.h"
#include "module_generator.h"
#include "random.h"
#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::TempDir;

const std::string kBinary = TAVLO_BINARY;
const std::string kBas = "BIG.BAS";
const std::string kBak = "BIG.BAK";
const std::string kWork = "BIG.@$@";

// The module of a few megabytes and what re-indenting makes of it.
struct BigModule {
  std::string source;
  std::string formatted;
};

const BigModule& Big() {
  static const BigModule big = [] {
    testing_support::GeneratedModule m = testing_support::GenerateModule(
        7, FormatSettings{}, 170000, testing_support::ModuleEnd::Closed, testing_support::Endings::CrLf);
    return BigModule{m.source, m.expected};
  }();
  return big;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// What the screen shows for a work file: one empty line, then each line.
std::string Screen(const std::string& work) {
  std::string screen = "\n";
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i] == '\r' && i + 1 < work.size() && work[i + 1] == '\n') continue;
    screen += work[i];
  }
  return screen;
}

// A directory holding BIG.BAS and nothing else.
void Reset(const TempDir& dir, const std::string& source) {
  for (const std::string& name : {kBas, kBak, kWork}) unlink((dir / name).c_str());
  dir.Write(kBas, source);
}

// How the files stand after a run that was cut short.
enum class State {
  Untouched,       // BIG.BAS as it was, no backup; a work file, if any, holds the start of the new module
  Replaced,        // BIG.BAS the complete new module, BIG.BAK the old one
  BackupMade,      // BIG.BAS and BIG.BAK both the old module, BIG.@$@ the complete new one
  Broken,          // anything else
};

const char* Name(State state) {
  switch (state) {
    case State::Untouched:
      return "module untouched";
    case State::Replaced:
      return "module replaced";
    case State::BackupMade:
      return "backup made, not yet replaced";
    case State::Broken:
      return "BROKEN";
  }
  return "?";
}

State Classify(const TempDir& dir, const BigModule& big, std::string& why) {
  std::map<std::string, std::string> files = dir.Files();
  const bool bas = files.count(kBas) > 0, bak = files.count(kBak) > 0, work = files.count(kWork) > 0;
  if (bas && !bak && files[kBas] == big.source && (!work || StartsWith(big.formatted, files[kWork]))) {
    return State::Untouched;
  }
  if (bas && bak && !work && files[kBas] == big.formatted && files[kBak] == big.source) return State::Replaced;
  // BIG.BAS missing is never a state of its own: the module's name always
  // stands for a whole module.
  if (bas && bak && work && files[kBas] == big.source && files[kBak] == big.source && files[kWork] == big.formatted) {
    return State::BackupMade;
  }
  why.clear();
  for (const auto& [name, bytes] : files) why += name + " (" + std::to_string(bytes.size()) + " bytes) ";
  return State::Broken;
}

// The system calls a whole traced run makes, in order; empty, with the
// reason in `whyNot`, when runs cannot be traced here.
std::vector<long> SystemCallsOfARun(const TempDir& dir, const BigModule& big, std::string& whyNot) {
  Reset(dir, big.source);
  ChildOptions options{{"big"}, dir.path(), false};
  options.traced = true;
  try {
    Child child(kBinary, options);
    child.StopAtSystemCall(std::numeric_limits<long>::max());
    EXPECT_EQ(child.Finish(), 0);
    std::string why;
    EXPECT_EQ(Classify(dir, big, why), State::Replaced) << why;
    return child.calls();
  } catch (const std::exception& error) {
    whyNot = error.what();
    return {};
  }
}

// A traced run on a fresh BIG.BAS, held at the entry of its system call
// `n`, whose number goes to `call`; null when the run ended before it.
std::unique_ptr<Child> HeldAtCall(const TempDir& dir, const BigModule& big, std::size_t n, long* call = nullptr) {
  Reset(dir, big.source);
  ChildOptions options{{"big"}, dir.path(), false};
  options.traced = true;
  auto child = std::make_unique<Child>(kBinary, options);
  const long held = child->StopAtSystemCall(static_cast<long>(n));
  if (held == -1) return nullptr;
  if (call != nullptr) *call = held;
  return child;
}

// The calls to stop a run at: 45 spread over the line loop, and every one
// from a little before the work file is synced to the end.
std::vector<std::size_t> Instants(const std::vector<long>& calls) {
  const auto sync = std::find(calls.begin(), calls.end(), SYS_fsync);
  const std::size_t endPhase = static_cast<std::size_t>(std::max<std::ptrdiff_t>(sync - calls.begin() - 10, 0));
  std::vector<std::size_t> instants;
  constexpr std::size_t kSpread = 45;
  for (std::size_t k = 0; k < kSpread; ++k) instants.push_back(endPhase * k / kSpread);
  for (std::size_t n = endPhase; n < calls.size(); ++n) instants.push_back(n);
  return instants;
}

// Whether a call is one of the steps that put the work file in the module's
// place: the link of the module as its backup, and the renames.
bool IsStep(long call) { return call == SYS_linkat || call == SYS_renameat || call == SYS_renameat2; }

// How many of those steps the calls made.
std::size_t Steps(const std::vector<long>& calls) {
  return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), IsStep));
}

void Report(const char* what, const std::map<State, int>& tally) {
  int all = 0;
  for (const auto& [state, count] : tally) all += count;
  std::printf("%s: %d instants:", what, all);
  for (const auto& [state, count] : tally) std::printf(" %s %d,", Name(state), count);
  std::printf("\n");
}

TEST(FaultTest, TheBigModuleIsWhatItShouldBe) {
  const BigModule& big = Big();
  EXPECT_GE(big.source.size(), 2'500'000u);
  EXPECT_EQ(FormatModuleText(big.source, FormatSettings{}), big.formatted);
}

TEST(FaultTest, KillAtAnyInstantLeavesTheModuleWholeOrReplaced) {
  const BigModule& big = Big();
  TempDir dir;
  std::map<State, int> tally;
  auto check = [&](const std::string& when) {
    std::string why;
    const State state = Classify(dir, big, why);
    ++tally[state];
    EXPECT_NE(state, State::Broken) << when << ": " << why;
  };
  // Held by its own output: killed once a given part of the screen has been
  // read, so the instants are spread evenly over the line loop.
  const std::size_t screen = Screen(big.formatted).size();
  constexpr int kHeld = 40;
  for (int k = 0; k < kHeld; ++k) {
    Reset(dir, big.source);
    Child child(kBinary, {{"big"}, dir.path(), true});
    ASSERT_TRUE(child.ReadUntil(screen * static_cast<std::size_t>(k) / kHeld));
    child.Signal(SIGKILL);
    // Still running when killed, or done: any other end (a sanitizer's
    // report, in such a build) is a fault of its own.
    const int status = child.Finish();
    EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << status;
    check("killed after " + std::to_string(child.output().size()) + " bytes of the screen");
  }
  Report("kill -9 held by the output", tally);
}

TEST(FaultTest, KillAtEverySystemCallOfTheEndLeavesTheModule) {
  const BigModule& big = Big();
  TempDir dir;
  std::string whyNot;
  const std::vector<long> calls = SystemCallsOfARun(dir, big, whyNot);
  if (calls.empty()) GTEST_SKIP() << "runs cannot be traced here (" << whyNot << "); the held kills still run";
  const bool steps = Steps(calls) == 2;
  std::map<State, int> tally;
  for (const std::size_t n : Instants(calls)) {
    const std::unique_ptr<Child> held = HeldAtCall(dir, big, n);
    ASSERT_NE(held, nullptr) << "the run ended before call " << n;
    Child& child = *held;
    // Killed before the call: the steps done before it decide.
    const std::size_t stepsDone = Steps(child.calls());
    child.Signal(SIGKILL);
    EXPECT_EQ(child.Finish(), 128 + SIGKILL);
    std::string why;
    const State state = Classify(dir, big, why);
    ++tally[state];
    EXPECT_NE(state, State::Broken) << "killed at call " << n << " (" << calls[n] << "): " << why;
    if (steps) {
      constexpr State kAfter[] = {State::Untouched, State::BackupMade, State::Replaced};
      EXPECT_EQ(state, kAfter[stepsDone]) << "killed at call " << n;
    }
  }
  Report("kill -9 at system calls", tally);
  EXPECT_TRUE(steps) << "a run links the module as its backup and renames the work file over it";
  EXPECT_GE(tally[State::BackupMade], 1);
  EXPECT_GE(tally[State::Replaced], 1);
}

TEST(FaultTest, InterruptInTheLoopLeavesTheSourceAndWholeLines) {
  const BigModule& big = Big();
  TempDir dir;
  // The run is held by its output at points spread over the loop (short of
  // the last half megabyte, which the buffers could already hold) and then
  // interrupted; the test reads on, so the run can reach its next step.
  const std::size_t screen = Screen(big.formatted).size();
  const std::size_t span = screen - 512 * 1024;
  constexpr int kHeld = 50;
  std::size_t fewest = std::string::npos, most = 0;
  for (int k = 1; k <= kHeld; ++k) {
    Reset(dir, big.source);
    Child child(kBinary, {{"big"}, dir.path(), true});
    ASSERT_TRUE(child.ReadUntil(span * static_cast<std::size_t>(k) / kHeld));
    child.Signal(SIGINT);
    EXPECT_EQ(child.Finish(), 130);
    std::map<std::string, std::string> files = dir.Files();
    ASSERT_EQ(files.count(kWork), 1u) << "instant " << k;
    const std::string& work = files[kWork];
    EXPECT_EQ(files.count(kBak), 0u);
    EXPECT_EQ(files[kBas], big.source);
    EXPECT_TRUE(StartsWith(big.formatted, work)) << "instant " << k;
    EXPECT_TRUE(work.empty() || work.substr(work.size() - 2) == "\r\n") << "instant " << k;
    // The screen shows exactly the lines the work file holds.
    EXPECT_EQ(child.output(), Screen(work)) << "instant " << k;
    const std::size_t lines = static_cast<std::size_t>(std::count(work.begin(), work.end(), '\n'));
    fewest = std::min(fewest, lines);
    most = std::max(most, lines);
  }
  std::printf("SIGINT held by the output: %d instants, each status 130 with the source untouched and no rename;"
              " the work file held %zu to %zu whole lines\n",
              kHeld, fewest, most);
}

TEST(FaultTest, InterruptAtEverySystemCallOfTheEndEndsAsTheRulesSay) {
  const BigModule& big = Big();
  TempDir dir;
  std::string whyNot;
  const std::vector<long> calls = SystemCallsOfARun(dir, big, whyNot);
  if (calls.empty()) GTEST_SKIP() << "runs cannot be traced here (" << whyNot << "); the held interrupts still run";
  const bool steps = Steps(calls) == 2;
  std::map<State, int> tally;
  for (const std::size_t n : Instants(calls)) {
    long held = -1;
    const std::unique_ptr<Child> run = HeldAtCall(dir, big, n, &held);
    ASSERT_NE(run, nullptr) << "the run ended before call " << n;
    Child& child = *run;
    // The held call goes through, then the break is noticed.
    const std::size_t stepsDone = Steps(child.calls()) + (IsStep(held) ? 1 : 0);
    child.Signal(SIGINT);
    child.Release();
    const int status = child.Finish();
    std::string why;
    const State state = Classify(dir, big, why);
    ++tally[state];
    EXPECT_NE(state, State::Broken) << "interrupted at call " << n << ": " << why;
    const std::map<std::string, std::string> files = dir.Files();
    if (state == State::Untouched && files.count(kWork) != 0) {
      const std::string& work = files.at(kWork);
      EXPECT_TRUE(work.empty() || work.substr(work.size() - 2) == "\r\n") << "interrupted at call " << n;
    }
    if (!steps) continue;
    // The call goes through and the break is taken at the next step; once
    // the module is linked as its backup, the rename follows without a
    // break between, and the run ends as usual (or, once the break key is
    // given back, by the signal).
    if (stepsDone == 0) {
      EXPECT_EQ(state, State::Untouched) << "interrupted at call " << n;
      EXPECT_EQ(status, 130);
    } else {
      EXPECT_EQ(state, State::Replaced) << "interrupted at call " << n;
      EXPECT_TRUE(status == 0 || status == 130) << status;
    }
  }
  EXPECT_TRUE(steps) << "a run links the module as its backup and renames the work file over it";
  Report("SIGINT at system calls", tally);
}

// A small file system that can be filled, mounted for the length of a test.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& where, std::size_t bytes) : where_(where) {
    mkdir(where.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tavlo-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string error_;
};

// The run ended with the "Disk full" report and status 2, the module as it
// was, no backup, and a work file (if there is a regular one) holding the
// start of the new module.
void ExpectDiskFull(const Child& child, int status, const std::string& dir, const BigModule& big) {
  EXPECT_EQ(status, 2);
  EXPECT_NE(child.output().find("\nDisk full in line 0 of module TAVLO    at address "), std::string::npos);
  EXPECT_EQ(testing_support::ReadFile(dir + "/" + kBas), big.source);
  struct stat info {};
  EXPECT_NE(lstat((dir + "/" + kBak).c_str(), &info), 0);
  if (lstat((dir + "/" + kWork).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    EXPECT_TRUE(StartsWith(big.formatted, testing_support::ReadFile(dir + "/" + kWork)));
  }
}

TEST(FaultTest, DiskFullAtTheFirstWrite) {
  const BigModule& big = Big();
  TempDir dir;
  Reset(dir, big.source);
  // The first block of the work file goes no further than its first byte.
  ChildOptions options{{"big"}, dir.path(), true};
  options.fileSizeLimit = 1;
  Child child(kBinary, options);
  const int status = child.Finish();
  ExpectDiskFull(child, status, dir.path(), big);
  EXPECT_EQ(testing_support::ReadFile(dir / kWork).size(), 1u);
}

TEST(FaultTest, DiskFullInTheMiddleByAFileSizeLimit) {
  const BigModule& big = Big();
  TempDir dir;
  Reset(dir, big.source);
  ChildOptions options{{"big"}, dir.path(), true};
  options.fileSizeLimit = 1 << 20;
  Child child(kBinary, options);
  const int status = child.Finish();
  ExpectDiskFull(child, status, dir.path(), big);
  EXPECT_EQ(testing_support::ReadFile(dir / kWork).size(), std::size_t{1} << 20);
}

TEST(FaultTest, DiskFullOnASmallFileSystem) {
  const BigModule& big = Big();
  // Room for the module and then a little (the first block of the work file
  // does not fit), or a megabyte more (it fills in the middle).
  for (std::size_t room : {std::size_t{16} * 1024, std::size_t{1} << 20}) {
    SCOPED_TRACE("room beside the module: " + std::to_string(room));
    TempDir dir;
    const std::string small = dir / "small";
    SmallFileSystem fileSystem(small, (big.source.size() / 4096 + 1) * 4096 + room);
    if (!fileSystem.mounted()) {
      GTEST_SKIP() << "no small file system could be mounted here (" << fileSystem.error()
                   << "); the file size limit tests cover the disk-full path";
    }
    {
      std::FILE* out = std::fopen((small + "/" + kBas).c_str(), "wb");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(std::fwrite(big.source.data(), 1, big.source.size(), out), big.source.size());
      ASSERT_EQ(std::fclose(out), 0);
    }
    Child child(kBinary, {{"big"}, small, true});
    const int status = child.Finish();
    ExpectDiskFull(child, status, small, big);
  }
}

// Runs tavlo on BIG.BAS in `dir` as a user without special rights; nullopt
// when that user cannot even reach the directory.
std::optional<std::pair<int, std::string>> RunUnprivileged(const TempDir& dir) {
  ChildOptions options{{"big"}, dir.path(), true};
  options.unprivileged = true;
  Child child(kBinary, options);
  const int status = child.Finish();
  if (status == 126 || status == 127) return std::nullopt;
  return std::make_pair(status, child.output());
}

TEST(FaultTest, SourceThatCannotBeReadChangesNothing) {
  const BigModule& big = Big();
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  Reset(dir, big.source);
  ASSERT_EQ(chmod((dir / kBas).c_str(), 0), 0);
  const auto result = RunUnprivileged(dir);
  if (!result) GTEST_SKIP() << "the unprivileged user cannot reach " << dir.path();
  EXPECT_EQ(result->first, 2);
  EXPECT_EQ(result->second, "\nError while opening files\n");
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{kBas, big.source}}));
}

TEST(FaultTest, DirectoryThatCannotBeWrittenChangesNothing) {
  const BigModule& big = Big();
  TempDir dir;
  Reset(dir, big.source);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const auto result = RunUnprivileged(dir);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  if (!result) GTEST_SKIP() << "the unprivileged user cannot reach " << dir.path();
  EXPECT_EQ(result->first, 2);
  EXPECT_EQ(result->second, "\nError while opening files\n");
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{kBas, big.source}}));
}

TEST(FaultTest, SourceThatIsADirectoryChangesNothing) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / kBas).c_str(), 0755), 0);
  Child child(kBinary, {{"big"}, dir.path(), true});
  EXPECT_EQ(child.Finish(), 2);
  EXPECT_EQ(child.output(), "\nError while opening files\n");
  EXPECT_TRUE(dir.Files().empty());
}

// Bytes from a seed, none of them in `without`.
std::string Rubbish(std::uint32_t seed, std::size_t size, std::string_view without) {
  std::string bytes;
  bytes.reserve(size);
  testing_support::Random random(seed);
  while (bytes.size() < size) {
    const char c = static_cast<char>(random.Next() >> 24);
    if (without.find(c) == std::string_view::npos) bytes += c;
  }
  return bytes;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The most FOR lines that can open one inside the other before the next one,
// laid out, would be longer than a text may be.
std::size_t NestableFors(const FormatSettings& s, std::size_t codeLength) {
  std::size_t level = 1;
  while (static_cast<std::size_t>(s.firstTab + s.indent * static_cast<long>(level)) + codeLength <= kMaxText) ++level;
  return level - 1;
}

TEST(FaultTest, ExtremeInputsEndAsDefinedWithTheFilesSafe) {
  struct Case {
    std::string name;
    std::string source;
    std::vector<std::string> arguments;
    std::optional<ErrorKind> error;  // nullopt: the module is re-indented
    std::optional<std::string> workHolds = {};       // after an error: the whole work file
    std::optional<std::size_t> workLines = {};       // after an error: its number of lines
  };
  const BigModule& big = Big();
  const std::string forLine = "FOR i = 1 TO 2";
  const std::string millionFors = Repeat(forLine + "\r\n", 1'000'000);
  const Case cases[] = {
      {"a line of 32,768 bytes after the big module", big.source + std::string(32768, 'x') + "\r\n", {"big"},
       ErrorKind::IllegalFunctionCall, big.formatted},
      {"settings of 32767", big.source, {"big", "32767", "32767"}, ErrorKind::IllegalFunctionCall},
      {"a first tab of 32767", big.source, {"big", "32767"}, ErrorKind::IllegalFunctionCall},
      {"an indentation of 32767", big.source, {"big", "1", "32767"}, ErrorKind::IllegalFunctionCall},
      {"settings of 32767 on an empty module", "", {"big", "32767", "32767"}, std::nullopt},
      {"a million nested FORs", millionFors, {"big"}, ErrorKind::IllegalFunctionCall, std::nullopt,
       NestableFors(FormatSettings{5, 3}, forLine.size())},
      {"a million nested FORs, settings 1 1", millionFors, {"big", "1", "1"}, ErrorKind::IllegalFunctionCall,
       std::nullopt, NestableFors(FormatSettings{1, 1}, forLine.size())},
      {"100,000 statements on one line", "x = 1\r\n" + Repeat("x:", 100'000) + "\r\n", {"big"},
       ErrorKind::IllegalFunctionCall},
      {"16,383 statements on the longest line", Repeat("x:", 16'383) + "\r\n", {"big"}, std::nullopt},
      {"rows of 16,379 line numbers", Repeat(Repeat("1 ", 16'379) + "\r\n", 200), {"big"}, std::nullopt},
      {"binary rubbish", Rubbish(1, 3'000'000, ""), {"big"}, std::nullopt},
      {"binary rubbish without Ctrl-Z", Rubbish(2, 3'000'000, "\x1a"), {"big"}, std::nullopt},
      {"binary rubbish without Ctrl-Z or line ends", Rubbish(3, 3'000'000, "\x1a\r\n"), {"big"},
       ErrorKind::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Reset(dir, c.source);
    Child child(kBinary, {c.arguments, dir.path(), false});
    const int status = child.Finish(std::chrono::seconds(60));
    ASSERT_NE(status, -1) << "the run did not end within a minute";
    const CommandLine commandLine = ParseCommandLine(ArgumentText(c.arguments));
    // What the formatter makes of the module in memory, for comparison.
    std::optional<ErrorKind> inMemory;
    std::string formatted;
    try {
      formatted = FormatModuleText(c.source, commandLine.settings);
    } catch (const RuntimeError& error) {
      inMemory = error.kind();
    }
    EXPECT_EQ(inMemory, c.error);
    std::map<std::string, std::string> files = dir.Files();
    if (!c.error) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(files, (std::map<std::string, std::string>{{kBas, formatted}, {kBak, c.source}}));
      continue;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(files[kBas], c.source);
    EXPECT_EQ(files.count(kBak), 0u);
    const std::string& work = files[kWork];
    EXPECT_TRUE(work.empty() || work.substr(work.size() - 2) == "\r\n");
    if (c.workHolds) {
      EXPECT_EQ(work, *c.workHolds);
    }
    if (c.workLines) {
      EXPECT_EQ(static_cast<std::size_t>(std::count(work.begin(), work.end(), '\n')), *c.workLines);
    }
  }
}

}  // namespace
}  // namespace tavlo
