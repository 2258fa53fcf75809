/*
 * Checks the in-memory file system and the break trap that stand in for the platform in other
 * tests. Each case sets a fault through public fields (a rename that fails, a chunk size, a read
 * hook, a byte limit, a poll number), drives the fake, then compares results with its recorded
 * files, log or poll count. Fakes are built afresh per case because those records accumulate.
 */
#include "fake_platform.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace tavlo {
namespace {

TEST(MemoryFileSystemTest, RenameNeverReplaces) {
  struct Case {
    std::string from;
    std::string to;
    std::optional<ErrorKind> error;
  };
  // The third row has both faults, a missing source and an existing target; the missing source is
  // the one reported.
  const Case cases[] = {
      {"A.BAS", "A.BAK", std::nullopt},
      {"A.BAS", "B.BAS", ErrorKind::FileAlreadyExists},
      {"NONE.BAS", "B.BAS", ErrorKind::FileNotFound},
      {"A.BAS", "STUCK", ErrorKind::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    fs.files = {{"A.BAS", "a"}, {"B.BAS", "b"}};
    fs.failRename = {"STUCK"};
    EXPECT_EQ(ErrorOf([&] { fs.Rename(c.from, c.to); }), c.error) << c.from << " " << c.to;
    const std::map<std::string, std::string> moved = {{"A.BAK", "a"}, {"B.BAS", "b"}};
    const std::map<std::string, std::string> untouched = {{"A.BAS", "a"}, {"B.BAS", "b"}};
    EXPECT_EQ(fs.files, c.error ? untouched : moved);
    // The attempt is logged even when the rename fails.
    EXPECT_EQ(fs.log, std::vector<std::string>{"rename " + c.from + " " + c.to});
  }
}

TEST(MemoryFileSystemTest, ResolveIgnoresTheCaseOfLettersOnly) {
  MemoryFileSystem fs;
  fs.files = {{"prog.bas", ""}, {"Twin.bas", ""}, {"tWIN.bas", ""}, {"\xe4.bas", ""}};
  struct Case {
    std::string given;
    std::string resolved;
  };
  // An exact name wins over the first match in map order: "tWIN.bas" stays itself although
  // "Twin.bas" sorts earlier. Bytes C4 and E4 differ by 0x20 as letter cases do, yet do not match.
  const Case cases[] = {
      {"PROG.BAS", "prog.bas"}, {"prog.bas", "prog.bas"}, {"TWIN.BAS", "Twin.bas"},
      {"tWIN.bas", "tWIN.bas"}, {"\xc4.BAS", "\xc4.BAS"}, {"PROG.BA", "PROG.BA"},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.Resolve(c.given), c.resolved) << c.given;
}

TEST(MemoryFileSystemTest, ReadsInChunksAndCanBeInterrupted) {
  MemoryFileSystem fs;
  fs.files["IN"] = "0123456789";
  fs.chunkSize = 4;
  int reads = 0;
  fs.onRead = [&] { return ++reads == 2; };
  auto input = fs.OpenRead("IN");
  ASSERT_NE(input, nullptr);
  char buffer[16];
  std::vector<long> got;
  for (int i = 0; i < 5; ++i) got.push_back(input->Read(buffer, sizeof buffer));
  // The interrupted second read consumes nothing, so the ten bytes still arrive as 4, 4 and 2.
  EXPECT_EQ(got, (std::vector<long>{4, InputFile::kInterrupted, 4, 2, 0}));
  EXPECT_EQ(std::string(buffer, 2), "89");
}

TEST(MemoryFileSystemTest, DiskFillsAfterTheGivenBytes) {
  MemoryFileSystem fs;
  fs.diskFullAfter = 5;
  auto work = fs.CreateWork("WORK", FileStamp{});
  ASSERT_NE(work, nullptr);
  work->Write("abc");
  EXPECT_EQ(ErrorOf([&] { work->Write("defg"); }), ErrorKind::DiskFull);
  // After "abc" two bytes of room remain, so the failing write still stores "de".
  EXPECT_EQ(fs.files["WORK"], "abcde");
  EXPECT_EQ(ErrorOf([&] { work->Write("h"); }), ErrorKind::DiskFull);
  work->Close();
  work->Close();
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open-write WORK", "close WORK"}));
}

TEST(FakeBreakTrapTest, BreaksFromPollNOnceArmed) {
  FakeBreakTrap trap;
  trap.breakAtPoll = 3;
  EXPECT_FALSE(trap.Pending());
  trap.Arm();
  std::vector<bool> seen;
  for (int i = 0; i < 3; ++i) seen.push_back(trap.Pending());
  // The poll before Arm counts too, so these are polls 2, 3 and 4.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));

  FakeBreakTrap fired;
  fired.Arm();
  EXPECT_FALSE(fired.Pending());
  fired.Fire();
  EXPECT_TRUE(fired.Pending());
  EXPECT_EQ(fired.polls.load(), 2);
}

}  // namespace
}  // namespace tavlo
