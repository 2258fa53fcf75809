#include "engine/nesting_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "lsp/document_format.h"
#include "platform/in_memory.h"
#include "random.h"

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

// The words of a statement in any case, after access words, and a block
// whose word is longer than a keyword.
TEST(NestingReportTest, NamesTheBlocksOfADialectInUpperCase) {
  struct Case {
    std::string module;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"Private Sub a\nnext\n", {"2: NEXT closes SUB, opened at line 1"}},
      // Access words in a row: the block is the word after the last.
      {"Private Static Sub a\nx = 1\nEnd Sub\n", {}},
      {"public virtual function f\nnext\n", {"2: NEXT closes FUNCTION, opened at line 1"}},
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

// A module of LF lines.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string module;
  for (const std::string_view line : lines) module.append(line).append("\n");
  return module;
}

// Each branch of a preprocessor block starts from the blocks open at its
// "#IF" and may close one of them; after "#ENDIF" the first branch of
// code's blocks are open. Branches that end at different levels are told
// once, at their end.
TEST(NestingReportTest, FollowsTheBranchesOfPreprocessorBlocks) {
  struct Case {
    Dialect dialect;
    std::string module;
    std::vector<std::string> want;
  };
  const Dialect Q = Dialect::Qb64, F = Dialect::Fb;
  const Case cases[] = {
      // Each branch closes the block opened before the #IF.
      {F, Lines({"Do", "#if A", "Loop Until x", "#else", "Loop Until y", "#endif", "x = 1"}), {}},
      // ... truly: a later LOOP closes nothing, a later block nests at the outer level.
      {F, Lines({"Do", "#if A", "Loop Until x", "#else", "Loop Until y", "#endif", "Loop"}),
       {"7: LOOP without an open block"}},
      {F, Lines({"Sub S", "Do", "#if A", "Loop Until x", "#else", "Loop Until y", "#endif", "For i = 1 To 2",
                 "End Sub"}),
       {"9: END SUB closes FOR, opened at line 8", "1: SUB is never closed"}},
      // Each branch opens a block that is closed after the #ENDIF.
      {F, Lines({"#if A", "If x Then", "#else", "If y Then", "#endif", "z = 1", "End If", "Loop"}),
       {"8: LOOP without an open block"}},
      // A chain of #ELSEIFs, and the QB64 forms.
      {F, Lines({"Do", "#ifdef A", "Loop Until a", "#elseifdef B", "Loop Until b", "#elseif C > 1",
                 "Loop Until c", "#else", "Loop Until d", "#endif", "Loop"}),
       {"11: LOOP without an open block"}},
      {Q, Lines({"DO", "$IF WIN THEN", "LOOP UNTIL a", "$ELSEIF MAC THEN", "LOOP UNTIL b", "$ELSE IF", "LOOP",
                 "$END IF", "x = 1"}),
       {}},
      {Q, Lines({"WHILE a", "$if WIN then", "WEND", "$else", "wend", "$endif", "wend"}),
       {"7: WEND without an open block"}},
      // Nested blocks of branches, each branch of the outer closing the DO.
      {F, Lines({"Do", "#ifdef A", "#if B", "Loop Until x", "#else", "Loop Until y", "#endif", "#else",
                 "Loop Until z", "#endif", "Do", "Loop"}),
       {}},
      {F, Lines({"Do", "#ifdef A", "x = 1", "#else", "#if B", "Loop Until x", "#else", "Loop Until y", "#endif",
                 "#endif", "Loop"}),
       {"10: the branches of #IFDEF at line 2 end at different levels"}},
      // The first branch of #IF 0 is no code: the first of code counts.
      {F, Lines({"Do", "#if 0", "Loop", "Loop", "#else", "Loop Until y", "#endif", "Loop"}),
       {"8: LOOP without an open block"}},
      {F, Lines({"#if 0", "For i = 1 To 2", "#endif", "Next"}), {"4: NEXT without an open block"}},
      // Branches of a macro's body may close what the body does not hold.
      {F, Lines({"#macro CLOSE_LOOP()", "#ifdef A", "Loop Until a", "#else", "Loop Until b", "#endif", "x = 1",
                 "#endmacro", "y = 1"}),
       {}},
      // A directive continued on the next line.
      {F, Lines({"Do", "#if defined(A) _", "  andalso defined(B)", "Loop Until x", "#else", "Loop Until y",
                 "#endif", "Loop"}),
       {"8: LOOP without an open block"}},
      // Branches that end at different levels: once, at the end, named as
      // their opener is written; after it the first branch's blocks.
      {F, Lines({"#if A", "For i = 1 To 2", "#elseif B", "x = 1", "#else", "Do", "#endif", "Next"}),
       {"7: the branches of #IF at line 1 end at different levels"}},
      {F, Lines({"#if A", "For i = 1 To 2", "#elseif B", "x = 1", "#else", "Do", "Do", "#endif", "Next"}),
       {"8: the branches of #IF at line 1 end at different levels"}},
      {F, Lines({"#ifndef X", "If a Then", "#else", "#endif"}),
       {"4: the branches of #IFNDEF at line 1 end at different levels", "2: IF is never closed"}},
      {Q, Lines({"$if WIN then", "x = 1", "$else", "FOR i = 1 TO 2", "$end if"}),
       {"5: the branches of $IF at line 1 end at different levels"}},
      // Wrong closers in a branch are still told, against the blocks open there.
      {F, Lines({"Do", "#if A", "Next", "#else", "Loop", "#endif"}), {"3: NEXT closes DO, opened at line 1"}},
      // Blocks of branches never closed, in the order of their lines with the blocks.
      {F, Lines({"Do", "#ifndef X", "Loop", "For i = 1 To 2"}),
       {"2: #IFNDEF is never closed", "4: FOR is never closed"}},
      {Q, Lines({"SUB a", "$IF WIN THEN", "DO"}),
       {"1: SUB is never closed", "2: $IF is never closed", "3: DO is never closed"}},
      // A branch that closes more than is open: told where the level falls below zero.
      {F, Lines({"#if A", "Loop", "#else", "Loop", "#endif", "x = 1"}), {"5: LOOP without an open block"}},
      {F, Lines({"x = 1", "#endif"}), {"2: #ENDIF without an open block"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(DialectName(c.dialect)) + "\n" + c.module);
    EXPECT_EQ(Problems(c.module, c.dialect), c.want);
  }
}

// Modules shaped as the conditional loops of FreeBASIC's own examples,
// indented as TAVLO indents them: nothing to say, nothing to change.
TEST(NestingReportTest, ConditionalLoopsAsFreeBasicWritesThemAreClean) {
  const std::string modules[] = {
      Lines({"        Dim k As String", "        Do", "           k = Inkey", "           #if __FB_LANG__ = \"qb\"",
             "           Loop Until k <> \"\"", "           #else", "           Loop Until Len(k) > 0",
             "           #endif", "        Print k"}),
      Lines({"        Sub Wait(ByVal n As Integer)", "           Dim i As Integer = 0", "           Do While i < n",
             "              i += 1", "              #ifdef __FB_DOS__", "              Loop",
             "              #elseif defined(__FB_WIN32__)", "                 Sleep 1", "              Loop",
             "              #else", "                 Sleep 1, 1", "              Loop", "              #endif",
             "        End Sub"}),
      Lines({"        #ifndef __FB_64BIT__", "           For i As Integer = 0 To 3", "        #else",
             "           For i As LongInt = 0 To 3", "        #endif", "           Print i", "        Next"}),
  };
  FormatSettings settings;
  settings.dialect = Dialect::Fb;
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    const DocumentFormat format = FormatDocument(module, settings);
    EXPECT_TRUE(format.formatted);
    EXPECT_EQ(format.text, module);
    EXPECT_EQ(format.problems, std::vector<LineProblem>{});
  }
}

// The report's rules told the plain way, for modules of the few statements
// below: at each directive the whole stack is copied, and copied back.
class CopyingReport : public NestingObserver {
 public:
  void LevelChanged(std::size_t line, std::string_view code, std::int16_t change) override {
    const Statement& statement = StatementOf(code);
    if (change > 0) {
      for (int i = 0; i < change; ++i) stack_.push_back({statement.word, line});
      return;
    }
    lastCloser_ = statement.word;
    if (!stack_.empty() && change == -1 && !statement.opener.empty() && stack_.back().word != statement.opener) {
      problems.push_back({line, statement.word + " closes " + stack_.back().word + ", opened at line " +
                                    std::to_string(stack_.back().line)});
    }
    for (int i = 0; i < -change && !stack_.empty(); ++i) stack_.pop_back();
  }
  void BranchesMoved(std::size_t line, std::string_view code, const BranchMove& move) override {
    if (move.kind == BranchMove::Kind::Opens) {
      branches_.push_back({move.block, StatementOf(code).word, line, stack_, false, {}});
      return;
    }
    while (!branches_.empty() && branches_.back().number != move.block) branches_.pop_back();
    if (branches_.empty()) return;
    Branches& branches = branches_.back();
    if (move.kind == BranchMove::Kind::Divides) {
      if (!move.endsNoCode && !branches.haveFirst) {
        branches.haveFirst = true;
        branches.first = stack_;
      }
      if (stack_ != branches.before) ++restored;
      stack_ = branches.before;
      return;
    }
    if (move.uneven) {
      problems.push_back({line, "the branches of " + branches.word + " at line " + std::to_string(branches.line) +
                                    " end at different levels"});
    }
    if (branches.haveFirst) stack_ = branches.first;
    branches_.pop_back();
  }
  void NestingBroken(std::size_t line, std::int16_t level) override {
    if (level < 0) {
      problems.push_back({line, lastCloser_ + " without an open block"});
    } else {
      std::vector<Open> open = stack_;
      for (const Branches& branches : branches_) open.push_back({branches.word, branches.line});
      std::stable_sort(open.begin(), open.end(), [](const Open& a, const Open& b) { return a.line < b.line; });
      for (const Open& block : open) problems.push_back({block.line, block.word + " is never closed"});
    }
    stack_.clear();
    branches_.clear();
  }

  std::vector<LineProblem> problems;
  int restored = 0;  // branches that began from other blocks than the last one left

  struct Statement {
    std::string code;
    std::string word;    // as the report names it
    std::string opener;  // for a closer, the word of the block it closes
  };
  static const std::vector<Statement>& Statements() {
    static const std::vector<Statement> statements = {
        {"Do", "DO", ""},
        {"Loop Until x", "LOOP", "DO"},
        {"For i = 1 To 2", "FOR", ""},
        {"Next", "NEXT", "FOR"},
        {"If a Then", "IF", ""},
        {"End If", "END IF", "IF"},
        {"Sub S", "SUB", ""},
        {"End Sub", "END SUB", "SUB"},
        {"x = 1", "", ""},
        {"#if A", "#IF", ""},
        {"#ifdef B", "#IFDEF", ""},
        {"#if 0", "#IF", ""},
        {"#elseif C", "#ELSEIF", ""},
        {"#else", "#ELSE", ""},
        {"#endif", "#ENDIF", ""},
        {"#macro M()", "#MACRO", ""},
        {"#endmacro", "#ENDMACRO", ""},
    };
    return statements;
  }

 private:
  struct Open {
    std::string word;
    std::size_t line = 0;
    bool operator==(const Open&) const = default;
  };
  struct Branches {
    std::uint32_t number;
    std::string word;
    std::size_t line;
    std::vector<Open> before;
    bool haveFirst;
    std::vector<Open> first;
  };
  static const Statement& StatementOf(std::string_view code) {
    for (const Statement& statement : Statements()) {
      if (statement.code == code) return statement;
    }
    ADD_FAILURE() << "no such statement: " << code;
    return Statements().back();
  }

  std::vector<Open> stack_;
  std::vector<Branches> branches_;
  std::string lastCloser_;
};

// Hands what it hears to both.
class BothReports : public NestingObserver {
 public:
  void LevelChanged(std::size_t line, std::string_view code, std::int16_t change) override {
    report.LevelChanged(line, code, change);
    copying.LevelChanged(line, code, change);
  }
  void BranchesMoved(std::size_t line, std::string_view code, const BranchMove& move) override {
    report.BranchesMoved(line, code, move);
    copying.BranchesMoved(line, code, move);
  }
  void NestingBroken(std::size_t line, std::int16_t level) override {
    report.NestingBroken(line, level);
    copying.NestingBroken(line, level);
  }
  NestingReport report;
  CopyingReport copying;
};

// The report keeps only what a branch wrote over, and brings back only
// that: on random modules of blocks, nested branches and macros it says
// just what copying the whole stack at each directive says.
TEST(NestingReportTest, BranchesGiveWhatCopyingTheStackGives) {
  const std::vector<CopyingReport::Statement>& statements = CopyingReport::Statements();
  FormatSettings settings;
  settings.dialect = Dialect::Fb;
  int restored = 0;
  int uneven = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    testing_support::Random random(seed);
    std::string module;
    const std::size_t lines = 4 + random.Below(60);
    for (std::size_t i = 0; i < lines; ++i) module += statements[random.Below(statements.size())].code + "\n";
    SCOPED_TRACE(module);
    BytesInput input(module);
    LineReader reader(input, nullptr);
    reader.Start();
    std::string out;
    ModuleTextSink sink(out, reader);
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    BothReports both;
    FormatLines(reader, sink, settings, silent, noBreak, &both);
    ASSERT_EQ(both.report.problems(), both.copying.problems);
    restored += both.copying.restored;
    for (const LineProblem& problem : both.report.problems()) uneven += problem.message.ends_with("different levels");
  }
  // Branches that began again from blocks the branch before had closed or
  // opened, and branches that ended apart, many times each.
  EXPECT_GT(restored, 1000);
  EXPECT_GT(uneven, 300);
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
