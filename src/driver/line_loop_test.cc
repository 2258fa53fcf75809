/*
 * Feeds whole modules through FormatModuleText and compares the result byte for byte, so reading,
 * splitting and layout are exercised along with the line loop. A table covers the layout rules;
 * the tests after it cover the alarm, a second run over formatted text, and lines at the length
 * limit.
 */
#include "driver/line_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/format_module.h"
#include "test_support.h"

namespace tavlo {
namespace {

class ToneLog : public Speaker {
 public:
  void Queue(int hertz, int ticks) override { tones.emplace_back(hertz, ticks); }
  void Silence() override {}
  std::vector<std::pair<int, int>> tones;
};

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The module as CR LF lines.
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A std::string copy, because the lists given to Crlf hold std::string, to which a string_view
// does not convert implicitly.
const std::string kMarker(kNestingMarker);

// Two cases are easy to misread. In "DO: x = 1: y = 2" the reader is at its end once that line is
// read, so the block counts as left open right after DO: the marker follows, the level returns to
// 0, and x = 1 gets 8 spaces, not 11. In "Start:   " the split leaves a blank last statement,
// which is given the line's closing colon and comes out as ":".
TEST(FormatLinesTest, Modules) {
  struct Case {
    std::string name;
    std::string source;
    std::string want;
  };
  // With the default settings a statement gets 8 spaces at level 0 and 3 more per open block; an
  // empty one gets one fewer, 7 or 10. A lone NEXT takes the level to -1, hence 8 - 3 = 5. Line
  // numbers are rewritten from their value, so 00200 becomes " 200 ", while 0 does not count as
  // one and stays in "0 PRINT".
  const Case cases[] = {
      {"overview line", Crlf({"FOR i = 1 TO 3: PRINT i: NEXT ' loop", "x = 1"}),
       Crlf({Sp(8) + "FOR i = 1 TO 3", Sp(11) + "PRINT i", Sp(8) + "NEXT" + Sp(4) + "' loop", Sp(8) + "x = 1"})},
      {"statements of a line", Crlf({"a = 1: b = 2"}), Crlf({Sp(8) + "a = 1", Sp(8) + "b = 2"})},
      {"labels", Crlf({"Start:", "x = 1: Start:"}), Crlf({"Start:", Sp(8) + "x = 1", "Start:"})},
      {"label before a statement", Crlf({"Again: x = x + 1: IF x < 3 THEN GOTO Again"}),
       Crlf({"Again:", Sp(8) + "x = x + 1", Sp(8) + "IF x < 3 THEN GOTO Again"})},
      {"lone statements are no labels", Crlf({"CLS: PRINT", "Do: x = 1: Loop", "y = 1"}),
       Crlf({Sp(8) + "CLS", Sp(8) + "PRINT", Sp(8) + "Do", Sp(11) + "x = 1", Sp(8) + "Loop", Sp(8) + "y = 1"})},
      {"empty lines", Crlf({"", "FOR i = 1 TO 2", "", "NEXT"}),
       Crlf({Sp(7), Sp(8) + "FOR i = 1 TO 2", Sp(10), Sp(8) + "NEXT"})},
      {"comments", Crlf({"DO", "   ' note", "rem lower", "x = 1 ' note", "REMAINDER = 1", "LOOP"}),
       Crlf({Sp(8) + "DO", "' note", "rem lower", Sp(11) + "x = 1" + Sp(16) + "' note", Sp(11) + "REMAINDER = 1",
             Sp(8) + "LOOP"})},
      {"colon inside a comment", Crlf({"' note:", "x = 1:", "' a: b:"}),
       Crlf({"' note:", Sp(8) + "x = 1:", "' a: b:"})},
      {"line numbers", Crlf({"100 FOR i = 1 TO 3", "110 NEXT", "100", "00200 PRINT y"}),
       Crlf({" 100 ", Sp(8) + "FOR i = 1 TO 3", " 110 ", Sp(8) + "NEXT", " 100 ", " 200 ", Sp(8) + "PRINT y"})},
      {"line numbers are digits", Crlf({"20 E1 = 5", "30 D2=D1+1", "100PRINT x", "100\tPRINT x", "E% = 2", "0 PRINT"}),
       Crlf({" 20 ", Sp(8) + "E1 = 5", " 30 ", Sp(8) + "D2=D1+1", " 100 ", Sp(8) + "PRINT x", " 100 ",
             Sp(8) + "PRINT x", Sp(8) + "E% = 2", Sp(8) + "0 PRINT"})},
      {"numbers in a row", Crlf({"10 20 PRINT", "10 ' c", "10   "}),
       Crlf({" 10 ", " 20 ", Sp(8) + "PRINT", " 10 ", "' c", " 10 "})},
      {"open at the end", Crlf({"FOR i = 1 TO 3"}), Crlf({Sp(8) + "FOR i = 1 TO 3", kMarker})},
      {"open at the end, last line of several", Crlf({"DO: x = 1: y = 2"}),
       Crlf({Sp(8) + "DO", kMarker, Sp(8) + "x = 1", Sp(8) + "y = 2"})},
      {"close without open", Crlf({"NEXT", "x = 1"}), Crlf({Sp(5) + "NEXT", kMarker, Sp(8) + "x = 1"})},
      {"marker lines are our own", Crlf({"NEXT", kMarker, "x = 1", "  " + kMarker + "  "}),
       Crlf({Sp(5) + "NEXT", kMarker, Sp(8) + "x = 1"})},
      {"no line end at the end", "x = 1\r\ny = 2", Crlf({Sp(8) + "x = 1", Sp(8) + "y = 2"})},
      {"cut by Ctrl-Z", "x = 1\r\n\x1ay = 2\r\n", Crlf({Sp(8) + "x = 1"})},
      {"empty module", "", ""},
      {"Ctrl-Z first", "\x1a" "x\r\n", ""},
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

TEST(FormatLinesTest, AlarmAfterEachNestingError) {
  ToneLog log;
  FormatModuleText(Crlf({"NEXT", "WEND", "x = 1"}), FormatSettings{}, log);
  using Tones = std::vector<std::pair<int, int>>;
  // Two errors make four tones. The loop sets the level back to 0 after each marker; without that,
  // x = 1 would still be below 0 and sound a third alarm.
  EXPECT_EQ(log.tones, (Tones{{555, 5}, {333, 9}, {555, 5}, {333, 9}}));
  ToneLog quiet;
  FormatModuleText(Crlf({"DO", "LOOP"}), FormatSettings{}, quiet);
  EXPECT_TRUE(quiet.tones.empty());
}

// Formatted text must come out unchanged, or `--check` would name modules that were just
// formatted. Markers are the delicate part: for the open FOR the first run ends with one, and the
// second drops that line, finds level 1 at the end of the module and writes it afresh, so there is
// still just one.
TEST(FormatLinesTest, SecondRunChangesNothing) {
  const std::string modules[] = {
      Crlf({"DECLARE SUB Foo ()", "Again: x = x + 1: IF x < 3 THEN GOTO Again", "FOR i = 1 TO 3: PRINT i: NEXT ' loop",
            "10 PRINT \"a: b\" ' c: d", "NEXT", "SUB Foo", "  x = 1 REM done", "END SUB", "Start:", "' note:"}),
      "DO\nLOOP\nWEND\n",
      Crlf({"FOR i = 1 TO 3", "  PRINT i"}),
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
  // 8 spaces and 32759 characters make exactly 32767, the longest line allowed; the other 2 are
  // the CR LF, which the source did not have.
  EXPECT_EQ(FormatModuleText(std::string(32759, 'x'), FormatSettings{}).size(), 32767u + 2);
}

}  // namespace
}  // namespace tavlo
