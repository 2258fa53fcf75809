/*
 * Pins the text of laid-out statements and the nesting level each one leaves behind. Most tests go
 * through LayoutStatement, either directly or through the Layout helper, which lays out one
 * statement from a given level. Others choose settings at which 16-bit counts wrap or a line
 * passes 32767 bytes, and expect the error or the wrapped result. The last test plans the same
 * statements with PlanLayoutInline and PlanLayout and expects equal blanks and equal errors.
 */
#include "format/layout.h"

#include <gtest/gtest.h>

#include "owned_text_forms.h"
#include "test_support.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

struct Laid {
  std::string text;
  int level;
};

// LayoutStatement rewrites the text and moves the level in place, so both are local copies here
// and are returned together. The level is an int for the caller's convenience and must fit 16
// bits.
Laid Layout(std::string_view statement, int level, FormatSettings settings = {}) {
  Text text(statement);
  std::int16_t l = static_cast<std::int16_t>(level);
  LayoutStatement(text, settings, l);
  return {text, l};
}

// `n` must not be negative: the cast would turn it into a huge length.
std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(LayoutStatementTest, KindsAndLevels) {
  struct Case {
    std::string_view in;
    int level;
    std::string want;
    int levelAfter;
  };
  // Default settings, a first tab of 5 and an indent of 3. "x = 1" at level 2 is plain code one
  // level deeper, 5 + 3 * 3 = 14 spaces. A NEXT without its FOR takes the level to -1 and is no
  // error. The commas of LOOP UNTIL close nothing further, unlike those of NEXT.
  const Case cases[] = {
      {"x = 1", 0, Sp(8) + "x = 1", 0},
      {"x = 1", 2, Sp(14) + "x = 1", 2},
      {"FOR i = 1 TO 3", 0, Sp(8) + "FOR i = 1 TO 3", 1},
      {"NEXT", 1, Sp(8) + "NEXT", 0},
      {"ELSE", 1, Sp(8) + "ELSE", 1},
      {"NEXT", 0, Sp(5) + "NEXT", -1},
      {"Start:", 3, "Start:", 3},
      {"  Start:  ' c", 3, "Start:" + Sp(10) + "' c", 3},
      {"x = 1 ' c", 0, Sp(8) + "x = 1" + Sp(3) + "' c", 0},
      {"x = 1234 ' c", 0, Sp(8) + "x = 1234" + Sp(16) + "' c", 0},  // 16 bytes: a full stop more
      {"", 0, Sp(7), 0},
      {"", 1, Sp(10), 1},
      {"' note", 1, Sp(10) + "' note", 1},
      {"  REM note  ", 0, Sp(7) + "REM note", 0},
      // NEXT with a list of variables closes one loop for each.
      {"NEXT j, i", 2, Sp(11) + "NEXT j, i", 0},
      {"next a,b,c", 3, Sp(14) + "next a,b,c", 0},
      {"LOOP UNTIL a, b", 1, Sp(8) + "LOOP UNTIL a, b", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    Laid got = Layout(c.in, c.level);
    EXPECT_EQ(got.text, c.want);
    EXPECT_EQ(got.level, c.levelAfter);
  }
}

TEST(LayoutStatementTest, TellsTheSpacesTheLineBeginsWith) {
  const std::string_view statements[] = {"x = 1", "FOR i = 1 TO 3", "NEXT", "Start:", "  Start:  ' c",
                                         "x = 1 ' c", "", "   ", "' note", "  REM note  ", "\tx\t"};
  for (const std::string_view statement : statements) {
    SCOPED_TRACE(std::string(statement));
    // Set anew for each statement, since FOR and NEXT in the list move it.
    std::int16_t level = 1;
    Text out;
    const std::size_t spaces = LayoutStatement(statement, FormatSettings{}, level, out);
    // The expected count is measured on the output: its length less what is left once the leading
    // spaces are gone. For an empty statement the line is all spaces, so the count is the whole
    // length.
    EXPECT_EQ(spaces, out.size() - trimSpacesLeft(out).size());
  }
}

TEST(LayoutStatementTest, OverviewLineGoesThroughThreeStatements) {
  FormatSettings settings;
  std::int16_t level = 0;
  // The blanks in front of the second and third statement must not add to the indentation.
  Text a = "FOR i = 1 TO 3", b = " PRINT i", c = " NEXT ' loop";
  LayoutStatement(a, settings, level);
  LayoutStatement(b, settings, level);
  LayoutStatement(c, settings, level);
  EXPECT_EQ(a, Sp(8) + "FOR i = 1 TO 3");
  EXPECT_EQ(b, Sp(11) + "PRINT i");
  // 8 spaces and "NEXT" make 12 bytes, so 4 more bring the comment to column 16.
  EXPECT_EQ(c, Sp(8) + "NEXT" + Sp(4) + "' loop");
  EXPECT_EQ(level, 0);
}

TEST(LayoutStatementTest, OtherSettings) {
  // Filled in the order the fields are declared: first tab 2, indent 4. The three lines below are
  // then 2 + 4, 2 + 4 * 2 and 2 + 4 + 2 spaces.
  FormatSettings settings{2, 4};
  EXPECT_EQ(Layout("FOR i = 1 TO 3", 0, settings).text, Sp(6) + "FOR i = 1 TO 3");
  EXPECT_EQ(Layout("x", 1, settings).text, Sp(10) + "x");
  EXPECT_EQ(Layout("", 1, settings).text, Sp(8));
}

TEST(LayoutStatementTest, SixteenBitArithmeticWraps) {
  // 5 + 3 * (0 + 1) fits, but 32767 spaces and the code exceed a text.
  EXPECT_EQ(ErrorOf([] { Layout("x", 0, {32767, 3}); }), ErrorKind::IllegalFunctionCall);
  // 3 * 20000 wraps to a negative count of spaces.
  EXPECT_EQ(ErrorOf([] { Layout("x", 19999, {1, 3}); }), ErrorKind::IllegalFunctionCall);
  // indent 16384 * 2 = 32768 wraps to -32768.
  EXPECT_EQ(ErrorOf([] { Layout("NEXT", 2, {1, 16384}); }), ErrorKind::IllegalFunctionCall);
  // 16384 * 4 = 65536 wraps to 0: a statement at level 4 stands after firstTab only.
  EXPECT_EQ(Layout("ELSE", 4, {1, 16384}).text, Sp(1) + "ELSE");
  // An opener at level 32767 wraps the level to -32768.
  EXPECT_EQ(ErrorOf([] { Layout("DO", 32767, {1, 1}); }), ErrorKind::IllegalFunctionCall);
  // The comment column pushes a line past the bound.
  Text longCode(32762, 'x');  // 2 spaces + 32762 bytes, padded to 32768
  // The code ends at byte 32764, and 32764 % 16 is 12, so 4 spaces follow and reach 32768, one
  // past the bound.
  EXPECT_EQ(ErrorOf([&] { Layout(longCode + " ' c", 0, {1, 1}); }), ErrorKind::IllegalFunctionCall);
}

// The inline plan of the common statement gives what the full plan gives,
// errors and level included, on codes of every kind and settings near the
// bounds.
TEST(LayoutStatementTest, TheInlinePlanIsThePlan) {
  // With the default settings at level 0 this makes 5 + 3 + 32760 = 32768 bytes, one too many,
  // while a first tab and an indent of 0 let it fit.
  const Text longCode(32760, 'x');
  const std::string_view codes[] = {"x = 1",  "x",     "PRINT a", "DO",       "do while x", "NEXT i, j", "LOCATE 1",
                                    "CALL x", "CASE 1", "$DYNAMIC", "Again:", "DO:",        "IF a THEN", "END IF",
                                    "d$ = 1", "i&",    "e!",      "1 + 2",    "(x)",        longCode};
  const FormatSettings settings[] = {{}, {0, 0}, {-1, 3}, {5, -3}, {32767, 3}, {1, 16384}, {32760, 0}};
  // The outcome of one planning call, success or failure, in a form that can be compared. The
  // blanks stay 0 when the call fails.
  struct Plan {
    std::size_t before = 0, after = 0;
    std::int16_t level = 0;
    bool failed = false;
    ErrorSite site{};
  };
  auto plan = [](auto planner, std::string_view code, std::string_view comment, const FormatSettings& s, int level) {
    Plan got;
    got.level = static_cast<std::int16_t>(level);
    try {
      const LayoutPlan laid = planner(code, comment, FirstWordOf(code), s, got.level);
      got.before = laid.before;
      got.after = laid.after;
    } catch (const RuntimeError& e) {
      got.failed = true;
      // Kept so that two failures raised at different sites do not count as equal.
      got.site = e.site();
    }
    return got;
  };
  const auto full = [](auto... args) { return PlanLayout(args...); };
  const auto inlined = [](auto... args) { return PlanLayoutInline(args...); };
  for (const std::string_view code : codes) {
    // The short path needs an empty comment; with "' c" the inline planner hands every code on to
    // PlanLayout.
    for (const std::string_view comment : {std::string_view(), std::string_view("' c")}) {
      for (const FormatSettings& s : settings) {
        // At 10921 an indent of 3 gives 3 * 10922 = 32766, which still fits 16 bits, so the first
        // tab of 5 is what breaks the bound. At 32767 the level itself wraps when 1 is added.
        for (const int level : {0, 1, 3, 10921, 32767, -2}) {
          // Cut to 20 bytes to keep the long code out of the failure message.
          SCOPED_TRACE(std::string(code.substr(0, 20)) + " level " + std::to_string(level));
          const Plan want = plan(full, code, comment, s, level);
          const Plan got = plan(inlined, code, comment, s, level);
          EXPECT_EQ(got.failed, want.failed);
          EXPECT_EQ(got.site, want.site);
          EXPECT_EQ(got.before, want.before);
          EXPECT_EQ(got.after, want.after);
          EXPECT_EQ(got.level, want.level);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
