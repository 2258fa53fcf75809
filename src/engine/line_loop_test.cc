#include "engine/line_loop.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/format_module.h"
#include "engine/guarded_format.h"
#include "engine/nesting_report.h"
#include "engine/verbatim_region.h"
#include "fake_platform.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
#include "format/words.h"
#include "platform/in_memory.h"
#include "text/byte_class.h"
#include "text/number_text.h"
#include "text/numeric_value.h"
#include "random.h"
#include "owned_text_forms.h"
#include "statement_cuts.h"
#include "test_support.h"

namespace tavlo {
namespace {

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The module as CR LF lines.
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

const std::string kMarker(kNestingMarker);

TEST(FormatLinesTest, Modules) {
  struct Case {
    std::string name;
    std::string source;
    std::string want;
  };
  const Case cases[] = {
      {"overview line", Crlf({"FOR i = 1 TO 3: PRINT i: NEXT ' loop", "x = 1"}),
       Crlf({Sp(8) + "FOR i = 1 TO 3", Sp(11) + "PRINT i", Sp(8) + "NEXT" + Sp(4) + "' loop", Sp(8) + "x = 1"})},
      {"statements of a line", Crlf({"a = 1: b = 2"}), Crlf({Sp(8) + "a = 1", Sp(8) + "b = 2"})},
      {"labels", Crlf({"Start:", "x = 1: Start:"}), Crlf({"Start:", Sp(8) + "x = 1", "Start:"})},
      {"label before a statement", Crlf({"Again: x = x + 1: IF x < 3 THEN GOTO Again"}),
       Crlf({"Again:", Sp(8) + "x = x + 1", Sp(8) + "IF x < 3 THEN GOTO Again"})},
      {"label with blanks before its colon", Crlf({"Again : x = 1", "Top\t:PRINT", "  Done  ::y"}),
       Crlf({"Again:", Sp(8) + "x = 1", "Top:", Sp(8) + "PRINT", "Done:", Sp(8) + "y"})},
      {"lone statements are no labels", Crlf({"CLS: PRINT", "Do: x = 1: Loop", "y = 1"}),
       Crlf({Sp(8) + "CLS", Sp(8) + "PRINT", Sp(8) + "Do", Sp(11) + "x = 1", Sp(8) + "Loop", Sp(8) + "y = 1"})},
      {"empty lines", Crlf({"", "FOR i = 1 TO 2", "", "NEXT"}),
       Crlf({Sp(7), Sp(8) + "FOR i = 1 TO 2", Sp(10), Sp(8) + "NEXT"})},
      {"comments", Crlf({"DO", "   ' note", "rem lower", "x = 1 ' note", "REMAINDER = 1", "LOOP"}),
       Crlf({Sp(8) + "DO", "' note", "rem lower", Sp(11) + "x = 1" + Sp(16) + "' note", Sp(11) + "REMAINDER = 1",
             Sp(8) + "LOOP"})},
      // A string that its line leaves open keeps the blanks at its end,
      // alone, after other statements, after a line number or after THEN.
      {"blanks that end an open string", Crlf({"A$ = \"   ", "x = 1: B$ = \"  ", "10 C$ = \" ", "IF a THEN d$ = \"  ",
                                               "PRINT \"e\"   "}),
       Crlf({Sp(8) + "A$ = \"   ", Sp(8) + "x = 1", Sp(8) + "B$ = \"  ", " 10 ", Sp(8) + "C$ = \" ",
             Sp(8) + "IF a THEN d$ = \"  ", Sp(8) + "PRINT \"e\""})},
      {"colon inside a comment", Crlf({"' note:", "x = 1:", "' a: b:"}),
       Crlf({"' note:", Sp(8) + "x = 1:", "' a: b:"})},
      {"line numbers", Crlf({"100 FOR i = 1 TO 3", "110 NEXT", "100", "00200 PRINT y"}),
       Crlf({" 100 ", Sp(8) + "FOR i = 1 TO 3", " 110 ", Sp(8) + "NEXT", " 100 ", " 200 ", Sp(8) + "PRINT y"})},
      {"line numbers are digits", Crlf({"20 E1 = 5", "30 D2=D1+1", "100PRINT x", "100\tPRINT x", "E% = 2", "0 PRINT"}),
       Crlf({" 20 ", Sp(8) + "E1 = 5", " 30 ", Sp(8) + "D2=D1+1", " 100 ", Sp(8) + "PRINT x", " 100 ",
             Sp(8) + "PRINT x", Sp(8) + "E% = 2", Sp(8) + "0 PRINT"})},
      {"numbers in a row", Crlf({"10 20 PRINT", "10 ' c", "10   "}),
       Crlf({" 10 ", " 20 ", Sp(8) + "PRINT", " 10 ", "' c", " 10 "})},
      // An old marker after a number goes as an old marker alone does.
      {"an old marker after a line number", Crlf({"FOR i = 1 TO 2", "25" + kMarker, "30 " + kMarker + "  ", "NEXT"}),
       Crlf({Sp(8) + "FOR i = 1 TO 2", " 25 ", " 30 ", Sp(8) + "NEXT"})},
      {"REM against its line number",
       Crlf({"10REM old: PRINT \"x\"", "20REM: CLS", "y = 1: 030rem a: b", "40REMARK: y"}),
       Crlf({" 10 ", "REM old: PRINT \"x\"", " 20 ", "REM: CLS", Sp(8) + "y = 1", " 30 ", "rem a: b", " 40 ",
             Sp(8) + "REMARK", Sp(8) + "y"})},
      {"digits that their value does not give back",
       Crlf({"9007199254740993 x = 1", "99999999999999999999 PRINT", "10 12345678901234567 y", "0000000000000000001 z",
             "9007199254740992 x"}),
       Crlf({Sp(8) + "9007199254740993 x = 1", Sp(8) + "99999999999999999999 PRINT", " 10 ",
             Sp(8) + "12345678901234567 y", " 1 ", Sp(8) + "z", " 9007199254740992 ", Sp(8) + "x"})},
      {"open at the end", Crlf({"FOR i = 1 TO 3"}), Crlf({Sp(8) + "FOR i = 1 TO 3", kMarker})},
      // The blocks left open count after the module's last statement, not
      // after each statement of its last line.
      {"open at the end, last line of several", Crlf({"DO: x = 1: y = 2"}),
       Crlf({Sp(8) + "DO", Sp(11) + "x = 1", Sp(11) + "y = 2", kMarker})},
      {"open at the end, last line without a line end", "FOR T:e",
       Crlf({Sp(8) + "FOR T", Sp(11) + "e", kMarker})},
      {"closed on the last line", Crlf({"x = 0", "FOR i = 1 TO 3: PRINT i: NEXT"}),
       Crlf({Sp(8) + "x = 0", Sp(8) + "FOR i = 1 TO 3", Sp(11) + "PRINT i", Sp(8) + "NEXT"})},
      {"closed too often on the last line", Crlf({"NEXT: FOR x: y"}),
       Crlf({Sp(5) + "NEXT", kMarker, Sp(8) + "FOR x", Sp(11) + "y", kMarker})},
      {"last line a marker", Crlf({"DO: " + kMarker}), Crlf({Sp(8) + "DO", kMarker})},
      {"closed on the last line of several", Crlf({"FOR i = 1 TO 3: PRINT i: NEXT"}),
       Crlf({Sp(8) + "FOR i = 1 TO 3", Sp(11) + "PRINT i", Sp(8) + "NEXT"})},
      {"below zero on the last line", Crlf({"x = 1: NEXT: y = 2"}),
       Crlf({Sp(8) + "x = 1", Sp(5) + "NEXT", kMarker, Sp(8) + "y = 2"})},
      // A keyword touching "(" or a TAB is still the keyword; one with its
      // colon is no label; END closes only before a block's word.
      {"keywords as words", Crlf({"WHILE(NOT EOF(1))", "FOR\ti = 1 TO 2", "NEXT", "WEND", "END$ = \"\""}),
       Crlf({Sp(8) + "WHILE(NOT EOF(1))", Sp(11) + "FOR\ti = 1 TO 2", Sp(11) + "NEXT", Sp(8) + "WEND",
             Sp(8) + "END$ = \"\""})},
      {"keywords with their colon", Crlf({"DO:", "PRINT:", "LOOP:"}),
       Crlf({Sp(8) + "DO:", Sp(11) + "PRINT:", Sp(8) + "LOOP:"})},
      {"END with a number", Crlf({"IF a THEN", "END 1", "END IF"}),
       Crlf({Sp(8) + "IF a THEN", Sp(11) + "END 1", Sp(8) + "END IF"})},
      {"close without open", Crlf({"NEXT", "x = 1"}), Crlf({Sp(5) + "NEXT", kMarker, Sp(8) + "x = 1"})},
      {"marker lines are our own", Crlf({"NEXT", kMarker, "x = 1", "  " + kMarker + "  "}),
       Crlf({Sp(5) + "NEXT", kMarker, Sp(8) + "x = 1"})},
      {"no line end at the end", "x = 1\r\ny = 2", Crlf({Sp(8) + "x = 1", Sp(8) + "y = 2"})},
      {"cut by Ctrl-Z", "x = 1\r\n\x1ay = 2\r\n", Crlf({Sp(8) + "x = 1"}) + "\x1ay = 2\r\n"},
      {"cut by Ctrl-Z in a line", "x = 1: y\x1a: z\n", Crlf({Sp(8) + "x = 1", Sp(8) + "y"}) + "\x1a: z\n"},
      {"padding after Ctrl-Z", std::string("x = 1\r\n\x1a\0\x1a\x1a", 6), Crlf({Sp(8) + "x = 1"})},
      {"padding, then more", std::string("x\n\x1a\0\0\x1a.", 7), Sp(8) + "x\n" + std::string("\x1a\0\0\x1a.", 5)},
      {"empty module", "", ""},
      {"Ctrl-Z first", "\x1a" "x\r\n", "\x1a" "x\r\n"},
      {"unix line ends", "IF a THEN\n  x = 1\r\nEND IF\n",
       Sp(8) + "IF a THEN\n" + Sp(11) + "x = 1\n" + Sp(8) + "END IF\n"},
      {"mixed case blocks", Crlf({"If x Then", "Print 1", "Else", "Print 2", "End If", "end"}),
       Crlf({Sp(8) + "If x Then", Sp(11) + "Print 1", Sp(8) + "Else", Sp(11) + "Print 2", Sp(8) + "End If",
             Sp(8) + "end"})},
      {"select case", Crlf({"SELECT CASE x", "CASE 1", "y = 1", "CASE ELSE", "y = 2", "END SELECT"}),
       Crlf({Sp(8) + "SELECT CASE x", Sp(8) + "CASE 1", Sp(11) + "y = 1", Sp(8) + "CASE ELSE", Sp(11) + "y = 2",
             Sp(8) + "END SELECT"})},
      {"next with a list", Crlf({"FOR i = 1 TO 2: FOR j = 1 TO 2", "PRINT i; j", "NEXT j, i", "x = 1"}),
       Crlf({Sp(8) + "FOR i = 1 TO 2", Sp(11) + "FOR j = 1 TO 2", Sp(14) + "PRINT i; j", Sp(11) + "NEXT j, i",
             Sp(8) + "x = 1"})},
      {"metacommands", Crlf({"$RESIZE:SMOOTH", "$DYNAMIC: x = 1", "x = 1: '$INCLUDE: 'a.bi'"}),
       Crlf({Sp(8) + "$RESIZE:SMOOTH", Sp(8) + "$DYNAMIC: x = 1", Sp(8) + "x = 1", "'$INCLUDE: 'a.bi'"})},
      {"trailing blanks after a label", Crlf({"Start:   ", "Loop1:\t"}),
       Crlf({"Start:", ":", "Loop1:", Sp(7)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatModuleText(c.source, FormatSettings{}), c.want);
  }
}

// The line-number rule as it reads: lay the statement out; while it begins
// with digits that the line of their number gives back (less leading
// zeros), write that line, lay out what follows it as a statement of its
// own. A line that is only a comment goes to column 1. Each line goes to
// `write`; run-time errors are thrown.
template <typename Write>
void WriteByTheRule(std::string statement, const FormatSettings& settings, std::int16_t& level, Write&& write) {
  for (;;) {
    Text laidOut;
    LayoutStatement(statement, settings, level, laidOut);
    std::size_t p = laidOut.find_first_not_of(" \t");
    std::size_t q = p == std::string::npos ? p : laidOut.find_first_not_of("0123456789", p);
    if (q == std::string::npos) q = laidOut.size();
    // A number whose line, without its blanks, is the digits less their
    // leading zeros.
    const std::string digits = p == std::string::npos ? "" : laidOut.substr(p, q - p);
    const std::string numberLine = numberText(numericValue(digits));
    const std::size_t zeros = digits.find_first_not_of('0');
    if (!digits.empty() && zeros != std::string::npos &&
        numberLine.substr(1, numberLine.size() - 2) == digits.substr(zeros)) {
      write(numberLine);
      statement = laidOut.substr(q);
      if (statement.find_first_not_of(" \t") == std::string::npos) return;
      continue;
    }
    std::string_view unindented = trimSpacesLeft(laidOut);
    write(!unindented.empty() && (unindented[0] == '\'' || IsRemAt(unindented, 0)) ? unindented
                                                                                    : std::string_view(laidOut));
    return;
  }
}

// The lines the rule writes for `statement`, or the error met.
struct Written {
  std::vector<std::string> lines;
  std::int16_t level = 0;
  std::optional<std::pair<ErrorKind, ErrorSite>> error;
};

Written LineNumberRule(const std::string& statement, const FormatSettings& settings, std::int16_t level) {
  Written w;
  try {
    WriteByTheRule(statement, settings, level, [&w](std::string_view line) { w.lines.emplace_back(line); });
  } catch (const RuntimeError& error) {
    w.error = std::make_pair(error.kind(), error.site());
  }
  w.level = level;
  return w;
}

// What the line loop writes for `statement` alone on the last line, behind
// `depth` open DO blocks: the lines of that line, or the error met.
Written LoopOutput(const std::string& statement, const FormatSettings& settings, int depth) {
  std::string module;
  for (int i = 0; i < depth; ++i) module += "DO\r\n";
  EXPECT_FALSE(ErrorOf([&] { FormatModuleText(module, settings); })) << "the blocks around the statement fail";
  module += statement;
  Written w;
  try {
    std::string out = FormatModuleText(module, settings);
    std::size_t at = 0;
    for (int i = 0; i < depth; ++i) at = out.find("\r\n", at) + 2;
    for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
      w.lines.push_back(out.substr(at, end - at));
    }
  } catch (const RuntimeError& error) {
    w.error = std::make_pair(error.kind(), error.site());
  }
  return w;
}

void ExpectSameAsRule(const std::string& statement, const FormatSettings& settings, int depth) {
  SCOPED_TRACE(::testing::Message() << "statement \"" << statement.substr(0, 200) << "\" (" << statement.size()
                                    << " bytes), settings " << settings.firstTab << " " << settings.indent
                                    << ", depth " << depth);
  Written want = LineNumberRule(statement, settings, static_cast<std::int16_t>(depth));
  // The check after the last line of the module flags a block still open.
  if (!want.error && want.level != 0) want.lines.push_back(std::string(kNestingMarker));
  const Written got = LoopOutput(statement, settings, depth);
  EXPECT_EQ(got.error, want.error);
  if (!want.error) {
    EXPECT_EQ(got.lines, want.lines);
  }
}

TEST(FormatLinesTest, LineNumbersInARowFollowTheRule) {
  const std::string statements[] = {
      "10 20 30 PRINT x",
      "1\t2\t3 ' c",
      "100 200 $DYNAMIC ' c",  // the rest is a metacommand: it keeps its comment mark
      "100REM x",              // REM after the digits starts a comment once they are gone
      "100 200REM x ' y",
      "100 0 x",
      "100 00 007 x",
      "100 200\"a: b ' c\"",
      "100 200\"a:",  // a first word ending in a colon: a label
      "1 2 3",
      "100 ' c",
      "100 200   ' c:",
      "5 6 7 NEXT",  // the rest closes a block
      "5 6 FOR i = 1 TO 2",
      "12345678901234567890 99999999999999999999999 x",
      "10 9007199254740993 x",
      "10 9007199254740992 x",
      "10 00009007199254740992 x",
      "1 2 1000000000000000 10000000000000000 x",
      "10 999999999999999 000123456789012345 x",  // 15 significant digits, the most written without a value
      "7 99999999999999999999REM x",
      "7 8REM x",
      "1 2 \t 3 \t\t",
      "100 200 THEN",
      // A label ("200\t$\"a:") inside the row, then a metacommand that keeps the
      // blanks the label's layout put before the comment.
      "100 200\t$\"a: b\" ' c",
      "100\t200 300\t$\"a: b\" ' c",
  };
  for (const std::string& statement : statements) {
    for (int depth : {0, 1, 2}) ExpectSameAsRule(statement, FormatSettings{}, depth);
  }
}

TEST(FormatLinesTest, LongRowsOfNumbersFollowTheRuleToTheirLastError) {
  // Thousands of numbers before a statement and a comment; with large
  // settings the row fails part way, where the rule fails.
  std::string row;
  for (int i = 1; i <= 5000; ++i) row += std::to_string(i % 7 == 0 ? 0 : i) + (i % 3 == 0 ? "\t" : " ");
  const std::string statements[] = {row + "PRINT x ' done", row + "NEXT", row, "$" + row, row + "1REM x"};
  const FormatSettings settings[] = {{5, 3}, {1, 1}, {32767, 1}, {9000, 9000}, {12000, 12000}, {6000, 30000}};
  for (const std::string& statement : statements) {
    for (const FormatSettings& s : settings) ExpectSameAsRule(statement, s, 0);
    ExpectSameAsRule(statement, FormatSettings{}, 2);
  }
}

TEST(FormatLinesTest, RandomStatementsWithNumbersFollowTheRule) {
  const std::string_view pieces[] = {"1", "20", "0", "00", "007", " ", "  ", "\t", "x", "NEXT", "PRINT", "REM c",
                                     "' c", "$M", "\"a:b\"", "\"", "THEN", "=", ",", "rem", "99999999999999999999",
                                     "9007199254740993", "0000000000000000000000", "1000000000000000"};
  testing_support::Random random(12345);
  auto next = [&random] { return random.Next() & 0x7fff; };
  for (int n = 0; n < 3000; ++n) {
    std::string statement = std::to_string(1 + next() % 900);
    const int count = 1 + static_cast<int>(next() % 12);
    for (int i = 0; i < count; ++i) statement += pieces[next() % std::size(pieces)];
    std::vector<std::string_view> table;
    SplitStatements(statement, ":", table);
    if (table.size() != 1 || table[0] != statement) continue;  // a colon outside a string cut it
    const FormatSettings settings{static_cast<std::int16_t>(1 + next() % 12),
                                  static_cast<std::int16_t>(1 + next() % 6)};
    ExpectSameAsRule(statement, settings, static_cast<int>(next() % 3));
  }
}

TEST(FormatLinesTest, AlarmAfterEachNestingError) {
  LoggingSpeaker log;
  FormatModuleText(Crlf({"NEXT", "WEND", "x = 1"}), FormatSettings{}, log);
  using Tones = std::vector<std::pair<int, int>>;
  EXPECT_EQ(log.tones, (Tones{{555, 5}, {333, 9}, {555, 5}, {333, 9}}));
  LoggingSpeaker quiet;
  FormatModuleText(Crlf({"DO", "LOOP"}), FormatSettings{}, quiet);
  EXPECT_TRUE(quiet.tones.empty());
}

TEST(FormatLinesTest, SecondRunChangesNothing) {
  const std::string modules[] = {
      Crlf({"DECLARE SUB Foo ()", "Again: x = x + 1: IF x < 3 THEN GOTO Again", "FOR i = 1 TO 3: PRINT i: NEXT ' loop",
            "10 PRINT \"a: b\" ' c: d", "NEXT", "SUB Foo", "  x = 1 REM done", "END SUB", "Start:", "' note:"}),
      "DO\nLOOP\nWEND\n",
      Crlf({"FOR i = 1 TO 3", "  PRINT i"}),
      "FOR T:e",
      Crlf({"SUB a", "DO: x = 1: IF x THEN", "y = 2: END IF: z"}),
      "x = 1\r\ny = 2\n",
      "x = 1\r\n\n",
      "x = 1\r\ny = 2\n\x1a",
      Crlf({"FOR i = 1 TO 2", "25" + kMarker}),
  };
  for (const auto& m : modules) {
    SCOPED_TRACE(m);
    std::string once = FormatModuleText(m, FormatSettings{});
    EXPECT_EQ(FormatModuleText(once, FormatSettings{}), once);
  }
}

TEST(FormatLinesTest, RunTimeErrors) {
  EXPECT_EQ(ErrorOf([] { FormatModuleText(std::string(32768, 'x'), FormatSettings{}); }),
            ErrorKind::IllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { FormatModuleText("x = 1\r\n", FormatSettings{32767, 3}); }), ErrorKind::IllegalFunctionCall);
  // A line of the longest text is read, but indenting it makes it too long.
  EXPECT_EQ(ErrorOf([] { FormatModuleText(std::string(32767, 'x'), FormatSettings{}); }),
            ErrorKind::IllegalFunctionCall);
  EXPECT_EQ(FormatModuleText(std::string(32759, 'x'), FormatSettings{}).size(), 32767u + 2);
}

// ---- The lone statement's short way ----

// What the loop made of a module: the lines written, the tones, how it
// ended or the error that ended it, and the polls of the break flag.
struct LoopRun {
  std::vector<std::string> lines;
  std::vector<std::pair<int, int>> tones;
  std::optional<LoopEnd> end;
  std::optional<ErrorKind> error;
  int polls = 0;
  bool operator==(const LoopRun&) const = default;
};

class LineLog : public LineSink {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

LoopRun RunLoop(const std::string& module, const FormatSettings& settings, int breakAtPoll) {
  BytesInput input(module);
  LineReader reader(input, nullptr);
  reader.Start();
  LineLog log;
  LoggingSpeaker tones;
  FakeBreakTrap breakTrap;
  breakTrap.Arm();
  breakTrap.breakAtPoll = breakAtPoll;
  LoopRun run;
  try {
    run.end = FormatLines(reader, log, settings, tones, breakTrap);
  } catch (const RuntimeError& error) {
    run.error = error.kind();
  }
  run.lines = log.lines;
  run.tones = tones.tones;
  run.polls = breakTrap.polls;
  return run;
}

// "Again" in "Again: x = 1": a word of a letter, then letters, digits and
// full stops, that is no statement standing alone.
bool IsLabel(std::string_view statement) {
  const std::string_view word = TrimBlanks(statement);
  if (word.empty() || !IsAsciiLetter(word[0])) return false;
  for (const char c : word) {
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '.') return false;
  }
  return !IsLoneStatement(word);
}

// The loop as its rules read, with no short way, for modules of LF or CR LF
// lines without NUL or Ctrl-Z: each line cut at its colons; a line that
// ends in a colon gives it back to its last statement, unless that ends in
// one; a label before more statements keeps its colon; a statement that is
// the nesting marker goes; every other is laid out on its own by the
// line-number rule. After a statement a level below zero, and after the
// module's last one a level still open, sounds the alarm, writes the marker
// and starts again at 0. From a "tavlo: off" line to the next "tavlo: on"
// the lines are written as they are, their statements laid out only for
// the level, with no alarm and no marker. The break is polled before each
// line, each statement and each line written, and ends the run there.
LoopRun ReferenceRun(const std::string& module, const FormatSettings& settings, int breakAtPoll) {
  struct Break {};
  LoopRun run;
  auto poll = [&] {
    if (++run.polls == breakAtPoll) throw Break{};
  };
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = module.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(module.substr(at, end - at));
    if (lines.back().ends_with('\r')) lines.back().pop_back();
  }
  std::int16_t level = 0;
  bool asItStands = false;
  try {
    for (std::size_t n = 0; n < lines.size(); ++n) {
      poll();
      const std::string& line = lines[n];
      const VerbatimMarker marker = VerbatimMarkerOf(line);
      const bool written = !asItStands || marker == VerbatimMarker::On;
      if (written) asItStands = marker == VerbatimMarker::Off;
      auto write = [&](std::string_view text) {
        poll();
        if (written) run.lines.emplace_back(text);
      };
      std::vector<StatementParts> table;
      SplitStatementsAtColons(line, table);
      const std::string_view trimmedLine = trimSpacesRight(line);
      const bool colonEnded = !trimmedLine.empty() && trimmedLine.back() == ':';
      for (std::size_t i = 0; i < table.size(); ++i) {
        poll();
        std::string statement(table[i].text);
        const bool last = i + 1 == table.size();
        if (last && colonEnded) {
          if (!trimSpacesRight(statement).ends_with(':')) statement += ':';
        } else if (i == 0 && !last && IsLabel(statement)) {
          statement = std::string(TrimTrailing(statement, kBlankSet)) + ":";
        }
        if (TrimBlanks(statement) != kNestingMarker) WriteByTheRule(statement, settings, level, write);
        if (level < 0 || (last && n + 1 == lines.size() && level != 0)) {
          if (written) {
            run.tones.emplace_back(555, 5);
            run.tones.emplace_back(333, 9);
            write(kNestingMarker);
          }
          level = 0;
        }
      }
      if (!written) {
        poll();
        run.lines.push_back(line);
      }
    }
    run.end = LoopEnd::Finished;
  } catch (const Break&) {
    run.end = LoopEnd::Break;
  } catch (const RuntimeError& error) {
    run.error = error.kind();
  }
  return run;
}

// A line that is one statement goes its own short way, a statement its plan
// of blanks, line numbers theirs; whatever the line, the loop writes,
// sounds, polls and fails as the rules do statement by statement. The
// modules mix such lines with every other kind, and with settings and
// breaks that end the run part way.
TEST(FormatLinesTest, LoneStatementsGoAsEveryOtherLine) {
  const std::string_view pieces[] = {
      "x = 1", " ",      "\t",   "PRINT",  "\"a: b\"", "\"",   "' c",   "REM r",  "rem",       "PREMIUM", ":",
      "THEN",  "then:",  "IF x",  "DO",     "LOOP",     "NEXT",  "NEXT j, i", "FOR i = 1 TO 2", "END",  "END IF",
      "ELSE",  "CASE 1", "SUB a", "Again",  "10 ",      "0",     "$DYNAMIC", "DEF FNa", "WEND", kNestingMarker,
      "x",     "\xe9",   ",",     "=",      "'",        "M",     "N"};
  testing_support::Random random(77);
  auto next = [&random] { return random.Next() & 0x7fff; };
  int lone = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string module;
    const int lineCount = 1 + static_cast<int>(next() % 8);
    for (int k = 0; k < lineCount; ++k) {
      std::string line;
      const int count = static_cast<int>(next() % 6);
      for (int i = 0; i < count; ++i) line += pieces[next() % std::size(pieces)];
      if (CodeAndComment parts; SplitLoneStatement(line, parts)) ++lone;
      module += line + (n % 5 == 0 ? "\n" : "\r\n");
    }
    const FormatSettings settings{static_cast<std::int16_t>(next() % 9), static_cast<std::int16_t>(next() % 5)};
    const int breakAtPoll = n % 3 == 0 ? 1 + static_cast<int>(next() % 30) : 0;
    SCOPED_TRACE(::testing::Message() << "module \"" << module << "\", settings " << settings.firstTab << " "
                                      << settings.indent << ", break at poll " << breakAtPoll);
    EXPECT_EQ(RunLoop(module, settings, breakAtPoll), ReferenceRun(module, settings, breakAtPoll));
  }
  EXPECT_GT(lone, 3000);  // the short way was taken often
}

// The same at the bounds of a line: a lone statement whose layout passes
// 32767 bytes fails as the rules do, before its line.
TEST(FormatLinesTest, LoneStatementsFailAtTheBoundsAsEveryOtherLine) {
  const std::string longCode = "x = " + std::string(32700, 'a');
  const std::string modules[] = {"DO\r\n" + longCode + "\r\nLOOP\r\n", longCode + " ' c\r\n",
                                 std::string(32760, 'b') + " ' c\r\n"};
  for (const std::string& module : modules) {
    for (const FormatSettings settings : {FormatSettings{5, 3}, FormatSettings{40, 30}, FormatSettings{0, 0}}) {
      EXPECT_EQ(RunLoop(module, settings, 0), ReferenceRun(module, settings, 0));
    }
  }
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// ---- Lines written as they stand ----

std::vector<std::string> Lines(std::initializer_list<std::string> lines) { return lines; }

TEST(FormatLinesTest, LinesBetweenOffAndOnStandAsTheyAre) {
  struct Case {
    std::string name;
    std::string source;
    std::vector<std::string> want;
    std::size_t tones;
  };
  const Case cases[] = {
      {"blocks inside count for the level",
       Crlf({"SUB a", "  ' Tavlo: Off  ", "FOR i = 1 TO 2: PRINT i", "  x=1   ' kept  ", kMarker, "NEXT",
             "REM TAVLO:ON", "END SUB"}),
       Lines({Sp(8) + "SUB a", "' Tavlo: Off", "FOR i = 1 TO 2: PRINT i", "  x=1   ' kept  ", kMarker, "NEXT",
              "REM TAVLO:ON", Sp(8) + "END SUB"}),
       0},
      {"a block open inside stays open after it",
       Crlf({"'tavlo:off", "DO", "'tavlo:on", "x = 1", "LOOP"}),
       Lines({"'tavlo:off", "DO", "'tavlo:on", Sp(11) + "x = 1", Sp(8) + "LOOP"}), 0},
      {"no marker inside: a stray closer or a block open at the end",
       Crlf({"rem tavlo: off", "NEXT", "\tLOOP", "rem tavlo: on", "x = 1", "' tavlo: off", "DO", "FOR i = 1 TO 2"}),
       Lines({"rem tavlo: off", "NEXT", "\tLOOP", "rem tavlo: on", Sp(8) + "x = 1", "' tavlo: off", "DO",
              "FOR i = 1 TO 2"}),
       0},
      {"not markers: code before, more words, a line number, another name, a colon before",
       Crlf({"x = 1 ' tavlo: off", "' tavlo: offline", "' tavlo: off on", "10 ' tavlo: off", "' tavla: off",
             "x = 1: ' tavlo: off", ":' tavlo: off", "y=2: z=3"}),
       Lines({Sp(8) + "x = 1" + Sp(3) + "' tavlo: off", "' tavlo: offline", "' tavlo: off on", " 10 ",
              "' tavlo: off", "' tavla: off", Sp(8) + "x = 1", "' tavlo: off", "' tavlo: off", Sp(8) + "y=2",
              Sp(8) + "z=3"}),
       0},
      {"markers after blanks and a TAB",
       Crlf({"  \tREM tavlo: off", "y=2: z=3", "\t' TAVLO: ON", "y=2: z=3"}),
       Lines({"REM tavlo: off", "y=2: z=3", "' TAVLO: ON", Sp(8) + "y=2", Sp(8) + "z=3"}), 0},
      {"an on without an off, and the marker after it comes back",
       Crlf({"' tavlo: on", "NEXT"}), Lines({"' tavlo: on", Sp(5) + "NEXT", kMarker}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoopRun run = RunLoop(c.source, FormatSettings{}, 0);
    EXPECT_EQ(run.lines, c.want);
    EXPECT_EQ(run.tones.size(), c.tones);
    // The rules, statement by statement, agree here too.
    EXPECT_EQ(run, ReferenceRun(c.source, FormatSettings{}, 0));
    // What stands as it is stays so: a second run changes nothing.
    std::string again;
    for (const std::string& line : run.lines) again += line + "\r\n";
    EXPECT_EQ(FormatModuleText(again, FormatSettings{}), again);
  }
}

// A UTF-8 byte order mark at the module's start is written back first, as
// it is, and the module is laid out as if it were not there: the first
// line's statement is read from its first word. The guard checks the mark
// as a byte of the first line, and a second run changes nothing.
TEST(FormatLinesTest, AByteOrderMarkAtTheStartStaysInFrontOfTheFirstLine) {
  const std::string mark(kUtf8Mark);
  struct Case {
    std::string name;
    std::string module;  // without the mark
    FormatSettings settings;
  };
  const FormatSettings qb64{5, 3, Dialect::Qb64};
  const FormatSettings fb{5, 3, Dialect::Fb};
  const Case cases[] = {
      {"a block opened on the first line", Crlf({"  sub main", "print 1 : x = 2 ", "end sub"}), {}},
      {"the first word against the mark", Crlf({"SUB main", "END SUB"}), {}},
      {"a line number first", Crlf({"10 PRINT: 20 x = 1", "GOTO 10"}), {}},
      {"a label first", Crlf({"Again: x = x + 1: IF x < 3 THEN GOTO Again"}), {}},
      {"a comment alone, then a nesting error", Crlf({"   ' header", "NEXT", "x = 1"}), {}},
      {"a comment behind code", "FOR i = 1 TO 3: PRINT i: NEXT ' loop\n", {}},
      {"LF line ends", "DO\nLOOP\n", {}},
      {"an empty first line", "\r\nx = 1", {}},
      {"a block still open after the one line", "FOR T:e", {}},
      {"a Ctrl-Z and a tail", Crlf({"WHILE x", "WEND"}) + "\x1a tail", {}},
      {"lines kept as they stand from the first",
       Crlf({"' tavlo: off", "DATA 1,   2", "NEXT", "' tavlo: on", "x = 1"}), {}},
      {"other settings", Crlf({"SUB a", "x = 1", "END SUB"}), {1, 1}},
      {"qb64: a continued first statement", Crlf({"Sub a (x, _", "y)", "End Sub"}), qb64},
      {"qb64: a preprocessor block", Crlf({"$IF WIN THEN", "x = 1", "$END IF"}), qb64},
      {"fb: a block comment first", Crlf({"/' note", "  more '/", "Sub a", "End Sub"}), fb},
      {"fb: a directive first", Crlf({"#define X: IF", "Sub a", "End Sub"}), fb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plain = FormatModuleText(c.module, c.settings);
    const std::string marked = FormatModuleText(mark + c.module, c.settings);
    EXPECT_EQ(marked, mark + plain);
    EXPECT_EQ(FormatModuleText(marked, c.settings), marked);
    // The guarded run, as the filter and the checks make it.
    const std::string source = mark + c.module;
    BytesInput input(source);
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    std::string out;
    NestingReport marks, plainNesting;
    const GuardedEnd end = FormatGuarded(input, c.settings, silent, noBreak, out, &marks);
    EXPECT_EQ(end.faultLine, 0u);
    EXPECT_EQ(out, marked);
    // Where the nesting went wrong is where it does without the mark.
    BytesInput plainInput(c.module);
    std::string plainOut;
    FormatGuarded(plainInput, c.settings, silent, noBreak, plainOut, &plainNesting);
    EXPECT_EQ(marks.problems(), plainNesting.problems());
  }
}

// Nowhere but at the very start is the mark special, and it is never lost.
TEST(FormatLinesTest, AByteOrderMarkElsewhereIsBytesAndNeverLost) {
  const std::string mark(kUtf8Mark);
  struct Case {
    std::string name;
    std::string module;
    std::string want;
  };
  const Case cases[] = {
      {"nothing but the mark", mark, mark},
      {"the mark and a line end", mark + "\r\n", mark + FormatModuleText("\r\n", {})},
      {"the mark and a tail", mark + "\x1a tail", mark + "\x1a tail"},
      {"the mark on a later line is a byte of its word",
       Crlf({"x = 1", mark + "SUB a", "END SUB"}),
       Crlf({Sp(8) + "x = 1", Sp(8) + mark + "SUB a", Sp(5) + "END SUB", kMarker})},
      {"a second mark after the first", mark + mark + "SUB a\r\nEND SUB\r\n",
       mark + Crlf({Sp(8) + mark + "SUB a", Sp(5) + "END SUB", kMarker})},
      {"an old marker line keeps the mark in front of it", mark + Crlf({kMarker, "x = 1"}),
       mark + Crlf({kMarker, Sp(8) + "x = 1"})},
      {"half a mark", "\xEF\xBB" + Crlf({"SUB a", "END SUB"}),
       Crlf({Sp(8) + "\xEF\xBBSUB a", Sp(5) + "END SUB", kMarker})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = FormatModuleText(c.module, FormatSettings{});
    EXPECT_EQ(once, c.want);
    EXPECT_EQ(FormatModuleText(once, FormatSettings{}), once);
    BytesInput input(c.module);
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    std::string out;
    EXPECT_EQ(FormatGuarded(input, FormatSettings{}, silent, noBreak, out).faultLine, 0u);
    EXPECT_EQ(out, c.want);
  }
}

// A module that begins with a UTF-16 byte order mark is not formatted.
TEST(FormatLinesTest, AGuardedRunRefusesUtf16Text) {
  const std::string nul(1, '\0');
  for (const std::string& module : {"\xFF\xFE" "S" + nul + "U" + nul + "B" + nul + "\r" + nul + "\n" + nul,
                                    "\xFE\xFF" + nul + "x", std::string("\xFF\xFE")}) {
    SCOPED_TRACE(testing::PrintToString(module));
    BytesInput input(module, 1);
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    std::string out;
    const GuardedEnd end = FormatGuarded(input, FormatSettings{}, silent, noBreak, out);
    EXPECT_TRUE(end.utf16);
    EXPECT_EQ(out, "");
  }
  for (const std::string& module : {std::string("x = 1 ' \xFF\xFE"), std::string("\xFF x"), std::string()}) {
    BytesInput input(module);
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    std::string out;
    EXPECT_FALSE(FormatGuarded(input, FormatSettings{}, silent, noBreak, out).utf16);
  }
}

}  // namespace
}  // namespace tavlo
