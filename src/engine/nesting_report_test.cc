#include "engine/nesting_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/document_format.h"

namespace tavlo {
namespace {

// What FormatDocument tells of the module's nesting: "LINE: message".
std::vector<std::string> Problems(std::string_view module, Dialect dialect = Dialect::Qb) {
  FormatSettings settings;
  settings.dialect = dialect;
  std::vector<std::string> problems;
  for (const LineProblem& problem : FormatDocument(module, settings).problems) {
    problems.push_back(std::to_string(problem.line) + ": " + problem.message);
  }
  return problems;
}

TEST(NestingReportTest, SaysWhereTheNestingWentWrong) {
  struct Case {
    std::string module;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"FOR i = 1 TO 2\nNEXT\n", {}},
      {"SUB a\nSELECT CASE x\nCASE 1\nEND SELECT\nEND SUB\n", {}},
      {"x = 1\nNEXT\n", {"2: NEXT without an open block"}},
      {"x = 1\nend  sub\n", {"2: END SUB without an open block"}},
      {"FOR i = 1 TO 2\nx = 1\n", {"1: FOR is never closed"}},
      {"SUB a\nDO\nWHILE x\nx = 1\n",
       {"1: SUB is never closed", "2: DO is never closed", "3: WHILE is never closed"}},
      {"SUB a\nFOR i = 1 TO 2\nEND SUB\n", {"3: END SUB closes FOR, opened at line 2", "1: SUB is never closed"}},
      {"select case x\nwend\n", {"2: WEND closes SELECT CASE, opened at line 1"}},
      {"FOR i = 1 TO 2\nNEXT i, j\nx = 1\n", {"2: NEXT without an open block"}},
      {"FOR i = 1 TO 2: FOR j = 1 TO 2\nNEXT j, i\n", {}},
      {"DO\nLOOP\nLOOP\nDO\nLOOP\n", {"3: LOOP without an open block"}},
      {"IF a THEN\nx = 1\nEND IF\nTYPE t\nEND TYPE\nDEF FNa(x)\nEND DEF\n", {}},
      {"FUNCTION f\nIF a THEN\nEND FUNCTION\nEND IF\n",
       {"3: END FUNCTION closes IF, opened at line 2", "4: END IF closes FUNCTION, opened at line 1"}},
      // The loop starts again at level 0 after a marker: a block left open
      // behind a stray closer is told at the end.
      {"NEXT\nDO\n", {"1: NEXT without an open block", "2: DO is never closed"}},
      // A block opened and closed on the last line is no error.
      {"x = 1\nFOR i = 1 TO 2: NEXT\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(Problems(c.module), c.want);
  }
}

// The words of a statement in any case, after an access word, and a block
// whose word is longer than a keyword.
TEST(NestingReportTest, NamesTheBlocksOfADialectInUpperCase) {
  struct Case {
    std::string module;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"Private Sub a\nnext\n", {"2: NEXT closes SUB, opened at line 1"}},
      {"public function f\nEnd Sub\n", {"2: END SUB closes FUNCTION, opened at line 1"}},
      {"Namespace n\nEnd Namespace\n", {}},
      {"constructor t\nend namespace\n", {"2: END NAMESPACE closes CONSTRUCTOR, opened at line 1"}},
      {"End Namespace\n", {"1: END NAMESPACE without an open block"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(Problems(c.module, Dialect::Fb), c.want);
  }
}

TEST(NestingReportTest, ARunTimeErrorIsToldAtItsLineAfterTheNestingSoFar) {
  std::string module = "NEXT\n";
  for (int i = 0; i < 12000; ++i) module += "DO\n";
  const DocumentFormat format = FormatDocument(module, FormatSettings{});
  EXPECT_FALSE(format.formatted);
  EXPECT_EQ(format.text, "");
  // 5 + 3 * 10921 spaces and "DO" are more than a line holds.
  EXPECT_EQ(format.problems, (std::vector<LineProblem>{{1, "NEXT without an open block"},
                                                       {10922, "Illegal function call: the buffer is not re-indented"}}));
}

}  // namespace
}  // namespace tavlo
