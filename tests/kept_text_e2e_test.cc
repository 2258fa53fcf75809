// Runs the real tavlo binary, in place and as the filter, on text that must
// come back as it stands: a REM written against its line number, digit runs
// that no line number gives back, the bytes after a Ctrl-Z; and on modules
// whose second run must change nothing.
#include <gtest/gtest.h>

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
using Files = std::map<std::string, std::string>;

const std::string kBinary = TAVLO_BINARY;

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// What the screen shows of work-file lines: one empty line, then each line.
std::string Screen(const std::string& lines) {
  std::string screen = "\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') continue;
    screen += lines[i];
  }
  return screen;
}

const std::string kSource = Crlf({"10REM old: PRINT \"x\"", "20REM: CLS", "9007199254740993 x = 1",
                                  "99999999999999999999 PRINT", "00200 PRINT \"a\""}) +
                            "\x1aPRINT \"second\"\r\n";
const std::string kLines = Crlf({" 10 ", "REM old: PRINT \"x\"", " 20 ", "REM: CLS", Sp(8) + "9007199254740993 x = 1",
                                 Sp(8) + "99999999999999999999 PRINT", " 200 ", Sp(8) + "PRINT \"a\""});
const std::string kTail = "\x1aPRINT \"second\"\r\n";

TEST(KeptTextE2eTest, InPlaceKeepsTheCommentTheDigitsAndTheTail) {
  TempDir dir;
  dir.Write("OLD.BAS", kSource);
  const RunResult r = RunBinary(kBinary, {"old"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Screen(kLines));  // the tail is not shown
  EXPECT_EQ(dir.Files(), (Files{{"OLD.BAS", kLines + kTail}, {"OLD.BAK", kSource}}));
  // A second run changes nothing.
  const RunResult again = RunBinary(kBinary, {"old"}, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"OLD.BAS", kLines + kTail}, {"OLD.BAK", kLines + kTail}}));
}

TEST(KeptTextE2eTest, FilterAndCheckKeepTheTail) {
  TempDir dir;
  const RunResult r = RunBinary(kBinary, {"-"}, dir.path(), kSource);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kLines + kTail);
  EXPECT_EQ(RunBinary(kBinary, {"-"}, dir.path(), r.out).out, r.out);
  dir.Write("DONE.BAS", kLines + kTail);
  dir.Write("PAD.BAS", kLines + std::string("\x1a\0\x1a", 3));  // padding only: dropped
  dir.Write("SRC.BAS", kSource);
  const RunResult check = RunBinary(kBinary, {"--check", "DONE.BAS", "PAD.BAS", "SRC.BAS"}, dir.path());
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "PAD.BAS\nSRC.BAS\n2 of 3 modules would change\n");
  EXPECT_EQ(RunBinary(kBinary, {"-"}, dir.path(), kLines + std::string("\x1a\0\x1a", 3)).out, kLines);
}

// A module large enough to be formatted in parts on a machine of several
// processors, ending at a Ctrl-Z with text after it: the same bytes as the
// filter gives, the tail not on the screen.
TEST(KeptTextE2eTest, ALargeModuleKeepsItsTail) {
  std::string lines;
  for (int i = 0; lines.size() < 600 * 1024; ++i) {
    lines += "FOR i = 1 TO " + std::to_string(i) + ": x = x + i ' sum\r\nNEXT\r\n";
  }
  const std::string tails[] = {"\x1a" "END\r\nsecond copy\r\n", "\x1a" + std::string(400 * 1024, '\0') + "\r\nx"};
  for (const std::string& tail : tails) {
    TempDir dir;
    const std::string source = lines + "DO\r\n" + tail;
    dir.Write("BIG.BAS", source);
    const RunResult filtered = RunBinary(kBinary, {"-"}, dir.path(), source);
    ASSERT_EQ(filtered.status, 0);
    ASSERT_TRUE(filtered.out.ends_with("'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!\r\n" + tail));
    const RunResult r = RunBinary(kBinary, {"big"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(ReadFile(dir / "BIG.BAS") == filtered.out) << "the work file differs from the filter's output";
    EXPECT_TRUE(r.out == Screen(filtered.out.substr(0, filtered.out.size() - tail.size())))
        << "the screen differs";
  }
}

// Modules whose first output used to change again on the second run.
TEST(KeptTextE2eTest, SecondRunsChangeNothing) {
  const std::string modules[] = {"FOR T:e", "x = 1\r\ny = 2\n", "x = 1\r\n\n", "DO: x = 1: y = 2\r\n",
                                 "x = 1\r\ny = 2\n\x1a" "more\r\n", "10REM a: b\r\n0REM c: d"};
  TempDir dir;
  for (const std::string& module : modules) {
    SCOPED_TRACE(testing::PrintToString(module));
    const RunResult once = RunBinary(kBinary, {"-"}, dir.path(), module);
    ASSERT_EQ(once.status, 0);
    const RunResult twice = RunBinary(kBinary, {"-"}, dir.path(), once.out);
    EXPECT_EQ(twice.out, once.out);
  }
  EXPECT_EQ(RunBinary(kBinary, {"-"}, dir.path(), "FOR T:e").out,
            Crlf({Sp(8) + "FOR T", Sp(11) + "e", "'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!"}));
  EXPECT_EQ(RunBinary(kBinary, {"-"}, dir.path(), "x = 1\r\ny = 2\n").out, Crlf({Sp(8) + "x = 1", Sp(8) + "y = 2"}));
}

}  // namespace
}  // namespace tavlo
