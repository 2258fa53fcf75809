// The output guard on the line loop, with a cut that loses the last digit of
// a statement's code (seams/broken_cut.cc).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/guarded_format.h"
#include "format/code_comment.h"
#include "format/words.h"
#include "platform/in_memory.h"

namespace tavlo {
namespace {

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The cut the tests of this program run on: each of its three functions
// gives the code without its last digit, and leaves the rest as it was.
TEST(BrokenCutTest, EachFunctionOfTheCutLosesTheLastDigitOfACode) {
  struct Split {
    std::string statement;
    std::string code;
    std::string comment;
  };
  const Split splits[] = {
      {"x = 1 ' 2", "x = ", "' 2"}, {"100", "10", ""}, {"x = a", "x = a", ""}, {"' 3", "", "' 3"}};
  for (const Split& s : splits) {
    SCOPED_TRACE(s.statement);
    const CodeAndComment parts = SplitCode(s.statement);
    EXPECT_EQ(parts.code, s.code);
    EXPECT_EQ(parts.comment, s.comment);
    CodeAndComment lone;
    if (SplitLoneStatement(s.statement, lone)) {
      EXPECT_EQ(lone.code, s.code);
      EXPECT_EQ(lone.comment, s.comment);
    }
  }
  CodeAndComment lone;
  ASSERT_TRUE(SplitLoneStatement("y = 20 ' c", lone));
  EXPECT_EQ(lone.code, "y = 2");
  std::vector<StatementParts> table;
  SplitStatementsAtColons("a = 1: b = c: 30 ' 4", table);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].parts.code, "a = ");
  EXPECT_EQ(table[1].parts.code, "b = c");
  EXPECT_EQ(table[2].parts.code, "3");
  EXPECT_EQ(table[2].parts.comment, "' 4");
}

GuardedEnd Guarded(const std::string& module, const FormatSettings& settings, std::string& out) {
  BytesInput input(module);
  SilentSpeaker speaker;
  NoBreakTrap noBreak;
  return FormatGuarded(input, settings, speaker, noBreak, out);
}

TEST(OutputGuardTest, FormatGuardedReportsTheFaultLine) {
  std::string out;
  const GuardedEnd end = Guarded("x = a\r\ny = b\r\nPRINT 3\r\nz = c\r\n", FormatSettings{}, out);
  EXPECT_EQ(end.end, LoopEnd::Finished);
  EXPECT_EQ(end.faultLine, 3u);
  // The lines are all made; the fault is the caller's to act on.
  EXPECT_EQ(out, Sp(8) + "x = a\r\n" + Sp(8) + "y = b\r\n" + Sp(8) + "PRINT \r\n" + Sp(8) + "z = c\r\n");
}

// Whichever way of the loop a statement's code goes (a lone statement, the
// statements of a line, a label, line numbers, a dialect's statements and
// their continued pieces), the digit it lost is caught at its line.
TEST(OutputGuardTest, CatchesALostDigitOnEveryWayOfTheLoop) {
  struct Case {
    std::string name;
    std::string module;
    Dialect dialect;
    std::size_t faultLine;
  };
  const Case cases[] = {
      {"no code ends in a digit", "x = a\r\nPRINT \"1\" ' 2\r\nFOR i = a TO b\r\nNEXT\r\n", Dialect::Qb, 0},
      {"a lone statement", "x = a\r\ny = 1\r\n", Dialect::Qb, 2},
      {"statements of a line", "a = b: c = 2: d = e\r\n", Dialect::Qb, 1},
      {"a statement after a label", "x = a\r\nAgain: y = 3\r\n", Dialect::Qb, 2},
      {"a line number alone", "' c\r\n100\r\n", Dialect::Qb, 2},
      {"the rest after a line number", "x = a\r\ny = b\r\n10 x = 5\r\n", Dialect::Qb, 3},
      {"a QB64 statement", "x = a\nDO\ny = 6\nLOOP\n", Dialect::Qb64, 3},
      {"a continued FreeBASIC statement", "x = a + _\n  b + 7\ny = c\n", Dialect::Fb, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatSettings settings;
    settings.dialect = c.dialect;
    std::string out;
    const GuardedEnd end = Guarded(c.module, settings, out);
    EXPECT_EQ(end.end, LoopEnd::Finished);
    EXPECT_EQ(end.faultLine, c.faultLine);
  }
}

}  // namespace
}  // namespace tavlo
