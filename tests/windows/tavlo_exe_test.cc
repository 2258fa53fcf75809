// Runs tavlo.exe as a Windows program is run, in fresh temporary folders,
// and checks the screen, the exit status and every file it leaves behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "platform/windows/names_windows.h"
#include "process_windows.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::StartedProgram;
using testing_support::TempDir;
using Files = std::map<std::string, std::string>;

// The program by its full name, as the tests start it in other folders.
const std::string& Binary() {
  static const std::string binary = std::filesystem::absolute(TAVLO_BINARY).generic_string();
  return binary;
}
const std::string kData = TAVLO_TEST_DATA;

RunResult Tavlo(const TempDir& dir, const std::vector<std::string>& arguments) {
  return RunBinary(Binary(), arguments, dir.path());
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

std::string Fixture(const std::string& name) { return ReadFile(kData + "/" + name); }

TEST(TavloExeTest, ReindentsInPlaceAsTheLinuxBuildDoes) {
  for (const char* name : {"BLOCKS", "NUMBERS", "NESTING", "UNIX", "LABELS"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string source = Fixture(std::string(name) + ".BAS");
    const std::string expected = Fixture(std::string(name) + ".expected");
    ASSERT_FALSE(source.empty());
    dir.Write(std::string(name) + ".BAS", source);
    const RunResult r = Tavlo(dir, {name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Screen(expected));
    EXPECT_EQ(dir.Files(), (Files{{std::string(name) + ".BAS", expected}, {std::string(name) + ".BAK", source}}));
  }
}

TEST(TavloExeTest, TheOptionFormsGiveTheBytesOfTheLinuxBuild) {
  TempDir dir;
  const std::string source = Fixture("BLOCKS.BAS");
  const std::string expected = Fixture("BLOCKS.expected");
  dir.Write("BLOCKS.BAS", source);
  const RunResult filter = RunBinary(Binary(), {"-"}, dir.path(), source);
  EXPECT_EQ(filter.status, 0);
  EXPECT_EQ(filter.out, expected);
  const RunResult check = Tavlo(dir, {"--check", "BLOCKS.BAS"});
  EXPECT_EQ(check.status, 1);
  const RunResult write = Tavlo(dir, {"--write", "BLOCKS.BAS"});
  EXPECT_EQ(write.status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"BLOCKS.BAS", expected}}));
  EXPECT_EQ(Tavlo(dir, {"--check", "BLOCKS.BAS"}).status, 0);
}

TEST(TavloExeTest, NamesWithBackslashesDrivesAndLettersBeyondAsciiAreFound) {
  TempDir dir;
  std::filesystem::create_directory(std::filesystem::u8path(dir / "sub"));
  const std::string source = Fixture("LABELS.BAS");
  const std::string expected = Fixture("LABELS.expected");
  const std::string deja = "D\xc3\xa9j\xc3\xa0";
  dir.Write("sub/" + deja + ".BAS", source);
  std::string full = dir / "sub";
  for (char& c : full) {
    if (c == '/') c = '\\';
  }
  ASSERT_TRUE(IsDrive(full.substr(0, 2))) << full;
  // The name typed in another case, with the folder's full name and "\".
  const RunResult r = Tavlo(dir, {full + "\\d\xc3\xa9j\xc3\xa0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / ("sub/" + deja + ".BAS")), expected);
  EXPECT_EQ(ReadFile(dir / ("sub/" + deja + ".BAK")), source);
}

TEST(TavloExeTest, PathsBeyond260CharactersWork) {
  TempDir dir;
  std::string folder = dir.path();
  for (int i = 0; i < 6; ++i) {
    folder += "/" + std::string(50, static_cast<char>('a' + i));
    ASSERT_TRUE(CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
  }
  ASSERT_GT(folder.size(), 300u);
  const std::string source = Fixture("NESTING.BAS");
  const std::string expected = Fixture("NESTING.expected");
  {
    const HANDLE file = CreateFileW(SystemPath(folder + "/NESTING.BAS").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, source.data(), static_cast<DWORD>(source.size()), &written, nullptr);
    CloseHandle(file);
  }
  const RunResult r = Tavlo(dir, {folder + "/NESTING"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(SystemPath(folder + "/*.BA?").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do names.push_back(Utf8Of(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NESTING.BAK", "NESTING.BAS"}));
  // The module's nesting is wrong, which --check reports by its long name
  // and fails on.
  const RunResult check = Tavlo(dir, {"--check", folder + "/NESTING.BAS"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.err.find(folder.substr(folder.size() - 50) + "/NESTING.BAS:2: END IF without an open block"),
            std::string::npos)
      << check.err;
}

// A run that may not have the module says so on standard error, leaves
// every file as it was, and ends with status 2.
struct Refusal {
  const char* what;
  std::vector<std::string> arguments;
  const char* said;
};

TEST(TavloExeTest, WhatWindowsAddsToBadInputIsToldAndNothingIsLost) {
  const std::vector<Refusal> refusals = {
      {"a device name", {"CON"}, "a name that Windows keeps for a device"},
      {"a device name", {"NUL"}, "a name that Windows keeps for a device"},
      {"a device name with option", {"--check", "CON.BAS"}, "a name that Windows keeps for a device"},
      {"a stream", {"--write", "A.BAS:stream"}, "a colon names a stream"},
      {"a trailing dot", {"--write", "A.BAS."}, "full stop or blank at the end"},
      {"a trailing blank", {"--check", "A.BAS "}, "full stop or blank at the end"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.what) + ": " + refusal.arguments.back());
    TempDir dir;
    dir.Write("A.BAS", "FOR I = 1 TO 2\r\nPRINT I\r\nNEXT\r\n");
    const Files before = dir.Files();
    const RunResult r = Tavlo(dir, refusal.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(refusal.said), std::string::npos) << r.err;
    EXPECT_EQ(dir.Files(), before);
  }
}

TEST(TavloExeTest, AReadOnlyModuleIsLeftAsItIs) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"A"}, {"--write", "A.BAS"}}) {
    SCOPED_TRACE(arguments.front());
    TempDir dir;
    dir.Write("A.BAS", "FOR I = 1 TO 2\r\nPRINT I\r\nNEXT\r\n");
    SetFileAttributesW(SystemPath(dir / "A.BAS").c_str(), FILE_ATTRIBUTE_READONLY);
    const Files before = dir.Files();
    const RunResult r = Tavlo(dir, arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("A.BAS is read-only; it is unchanged"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Files(), before);
    EXPECT_NE(GetFileAttributesW(SystemPath(dir / "A.BAS").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  }
}

// A run stopped right after it gave the module the backup's name as a
// second one, and before the rename: the next run finishes the job. (The
// option forms refuse such a backup, as one that would be the module.)
TEST(TavloExeTest, AModuleLinkedAsItsBackupByAStoppedRunIsReplaced) {
  const std::string source = "FOR I = 1 TO 2\r\nPRINT I\r\nNEXT\r\n";
  TempDir dir;
  dir.Write("A.BAS", source);
  ASSERT_TRUE(CreateHardLinkW(SystemPath(dir / "A.BAK").c_str(), SystemPath(dir / "A.BAS").c_str(), nullptr));
  dir.Write("A.@$@", "        FOR I");  // the stopped run's work file
  const RunResult r = Tavlo(dir, {"A"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(dir / "A.BAS"), source);
  EXPECT_EQ(ReadFile(dir / "A.BAK"), source);
  EXPECT_EQ(dir.Files().size(), 2u);
}

TEST(TavloExeTest, AModuleOpenInAnotherProgramOrRunIsLeftAsItIs) {
  TempDir dir;
  const std::string source = "FOR I = 1 TO 2\r\nPRINT I\r\nNEXT\r\n";
  dir.Write("A.BAS", source);
  const std::wstring module = SystemPath(dir / "A.BAS");
  {
    // An editor that has it open for writing: a sharing violation.
    const HANDLE editor = CreateFileW(module.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
    ASSERT_NE(editor, INVALID_HANDLE_VALUE);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"A"}, {"--write", "A.BAS"}}) {
      SCOPED_TRACE(arguments.front());
      const RunResult r = Tavlo(dir, arguments);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("A.BAS is open in another program"), std::string::npos) << r.err;
      EXPECT_EQ(dir.Files(), (Files{{"A.BAS", source}}));
    }
    CloseHandle(editor);
  }
  {
    // Another run holds the module's lock, as a run of tavlo.exe takes it.
    const HANDLE run = CreateFileW(module.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(run, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFF0u;
    at.OffsetHigh = 0x7FFFFFFFu;
    ASSERT_TRUE(LockFileEx(run, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"a"}, {"--write", "a.bas"}}) {
      SCOPED_TRACE(arguments.front());
      const RunResult r = Tavlo(dir, arguments);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("is busy: another run is re-indenting it"), std::string::npos) << r.err;
      EXPECT_EQ(dir.Files(), (Files{{"A.BAS", source}}));
    }
    CloseHandle(run);
  }
  EXPECT_EQ(Tavlo(dir, {"A"}).status, 0);
  EXPECT_EQ(dir.Files().size(), 2u);
}

// A module of many lines, so that a run lasts long enough to be stopped
// in the middle.
std::string LargeModule() {
  std::string module;
  const std::string fixture = Fixture("BLOCKS.BAS");
  while (module.size() < (std::size_t{4} << 20)) module += fixture;
  return module;
}

TEST(TavloExeTest, ARunStoppedAtAnyInstantLeavesTheModuleWholeOrReplaced) {
  const std::string source = LargeModule();
  std::string formatted;
  {
    TempDir dir;
    dir.Write("BIG.BAS", source);
    const RunResult r = Tavlo(dir, {"BIG"});
    ASSERT_EQ(r.status, 0);
    formatted = ReadFile(dir / "BIG.BAS");
    ASSERT_NE(formatted, source);
  }
  // How long a whole run takes here, to spread the stops over it.
  TempDir timing;
  timing.Write("BIG.BAS", source);
  const ULONGLONG started = GetTickCount64();
  { StartedProgram(Binary(), {"BIG"}, timing.path()).Wait(); }
  const ULONGLONG span = std::max<ULONGLONG>(GetTickCount64() - started, 20);

  std::mt19937 pick(20270103);
  std::uniform_int_distribution<ULONGLONG> instant(0, span + span / 5);
  int replaced = 0;
  int untouched = 0;
  for (int run = 0; run < 24; ++run) {
    const ULONGLONG at = instant(pick);
    SCOPED_TRACE("stopped after " + std::to_string(at) + " ms of " + std::to_string(span));
    TempDir dir;
    dir.Write("BIG.BAS", source);
    {
      StartedProgram program(Binary(), {"BIG"}, dir.path());
      Sleep(static_cast<DWORD>(at));
      program.Terminate();
      program.Wait();
    }
    const Files files = dir.Files();
    // The module's name stands for a whole text at every instant: the
    // module as it was (its backup, once linked, the same), or the new one
    // with the old kept as the backup.
    const auto module = files.find("BIG.BAS");
    const auto backup = files.find("BIG.BAK");
    const auto work = files.find("BIG.@$@");
    if (module != files.end() && module->second == source) {
      ++untouched;
      EXPECT_TRUE(backup == files.end() || backup->second == source);
    } else if (module != files.end()) {
      ++replaced;
      EXPECT_EQ(module->second, formatted);
      ASSERT_NE(backup, files.end());
      EXPECT_EQ(backup->second, source);
    } else {
      // The backup is linked to the module before the work file is renamed
      // over it: the module's name is never missing.
      ADD_FAILURE() << "BIG.BAS is missing; BIG.BAK " << (backup == files.end() ? "missing" : "present")
                    << ", BIG.@$@ " << (work == files.end() ? "missing" : "present");
    }
    // A work file left by a run stopped before its renames holds whole
    // lines of the new text only.
    if (work != files.end() && module != files.end()) {
      EXPECT_EQ(formatted.compare(0, work->second.size(), work->second), 0);
    }
    // The next run finishes the job.
    const RunResult again = Tavlo(dir, {"BIG"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(dir / "BIG.BAS"), formatted);
  }
  RecordProperty("replaced", replaced);
  RecordProperty("untouched", untouched);
  std::printf("stopped runs: %d untouched, %d replaced, of runs of %llu ms\n", untouched, replaced, span);
}

}  // namespace
}  // namespace tavlo
