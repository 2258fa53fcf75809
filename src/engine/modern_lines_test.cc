// The modern style: each line whole, only the blanks before it set anew.
#include "engine/modern_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/format_module.h"
#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "engine/nesting_report.h"
#include "platform/in_memory.h"
#include "fake_platform.h"
#include "layout_lines.h"

namespace tavlo {
namespace {

// Base settings for the tests below: modern style, four spaces a level, the Qb dialect unless
// another is given. The other fields keep their defaults, so a test that depends on one has to set
// it.
FormatSettings Modern(Dialect dialect = Dialect::Qb) {
  FormatSettings settings;
  settings.style = Style::Modern;
  settings.indent = 4;
  settings.dialect = dialect;
  return settings;
}

// The module of `lines`, each ended by LF.
std::string Module(std::initializer_list<std::string_view> lines) {
  // The last line gets its LF too, so the text never ends in an unfinished line.
  std::string text;
  for (const std::string_view line : lines) text.append(line).push_back('\n');
  return text;
}

// The settings come last and have a default, so a case may stop after its expected text and run
// with Modern().
struct Case {
  const char* name;
  std::string source;
  std::string expected;
  FormatSettings settings = Modern();
};

// Each case is checked three ways: its text, a second pass over the result, and the guarded
// formatter. An expected text must therefore be a fixed point: a continued line moved from 0 and 8
// blanks to 4 and 12 still has its offset of 8 when read again.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The name joins each failure message, which would otherwise point at the same few lines for
    // every case.
    SCOPED_TRACE(c.name);
    const std::string once = FormatModuleText(c.source, c.settings);
    EXPECT_EQ(once, c.expected);
    EXPECT_EQ(FormatModuleText(once, c.settings), once);
    // The guard passes it: the same lines through the checked road.
    const GuardedText checked = FormatGuardedText(c.source, c.settings);
    // Line numbers count from 1 in the nesting report below, so 0 can stand for no line at fault.
    EXPECT_EQ(checked.faultLine, 0u);
    EXPECT_EQ(checked.text, c.expected);
  }
}

// Changes its own copy and returns it. The three flags are bare booleans at the calls, so their
// order matters: false, true, false indents CASE alone.
FormatSettings With(FormatSettings settings, bool tabs, bool caseIndent, bool labelIndent) {
  settings.indentWithTabs = tabs;
  settings.caseIndent = caseIndent;
  settings.labelIndent = labelIndent;
  return settings;
}

TEST(ModernLinesTest, KeepsLinesWholeAndIndentsByTheirStatements) {
  // The first statement planned on a line decides its place, and Planned passes over the later
  // ones: "DO: x = x + 1" stands where DO does, and only the next line moves in. After a line
  // number the count starts past one blank, so PRINT at level 1 follows "20" by 1 + 4 = 5 blanks.
  // Blanks in front of the number are dropped.
  ExpectCases({
      {"statements of a line stay on it; FOR ... NEXT nets zero",
       Module({"SUB s", "FOR i = 1 TO 3: t = t + i: NEXT", "IF a THEN b", "SELECT CASE k: CASE 1: x = 2: END SELECT",
               "END SUB"}),
       Module({"SUB s", "    FOR i = 1 TO 3: t = t + i: NEXT", "    IF a THEN b",
               "    SELECT CASE k: CASE 1: x = 2: END SELECT", "END SUB"})},
      {"a line that opens and goes on stands at the opener's level",
       Module({"DO: x = x + 1", "  y = 2", "LOOP"}), Module({"DO: x = x + 1", "    y = 2", "LOOP"})},
      {"closers and middles stand at their opener's column",
       Module({"  IF a THEN", "x = 1", "    ELSEIF b THEN", "y", "      ELSE", "z", " END IF"}),
       Module({"IF a THEN", "    x = 1", "ELSEIF b THEN", "    y", "ELSE", "    z", "END IF"})},
      {"NEXT j, i closes both loops, at the inner one's column",
       Module({"FOR i = 1 TO 2", "FOR j = 1 TO 2", "x", "NEXT j, i", "y"}),
       Module({"FOR i = 1 TO 2", "    FOR j = 1 TO 2", "        x", "    NEXT j, i", "y"})},
      {"a line that starts with a closer and opens again",
       Module({"FOR i = 1 TO 2", "x", "NEXT: FOR j = 1 TO 2", "y", "NEXT"}),
       Module({"FOR i = 1 TO 2", "    x", "NEXT: FOR j = 1 TO 2", "    y", "NEXT"})},
      {"blank lines are empty, trailing blanks go",
       Module({"SUB s   ", "   ", "x = 1  ' c   ", "END SUB"}), Module({"SUB s", "", "    x = 1  ' c", "END SUB"})},
      {"a trailing comment keeps the blanks its author put before it",
       Module({"DO", "x = 1        ' aligned", "LOOP"}), Module({"DO", "    x = 1        ' aligned", "LOOP"})},
      {"blanks of a string the line leaves open are the string's",
       Module({"DO", "a$ = \"open   ", "LOOP"}), Module({"DO", "    a$ = \"open   ", "LOOP"})},
      {"a line number, one blank, then the indentation",
       Module({"10 FOR i = 1 TO 2", "20      PRINT i", "30 NEXT", "40", "  50   END"}),
       Module({"10 FOR i = 1 TO 2", "20     PRINT i", "30 NEXT", "40", "50 END"})},
      {"top-level code in column 1", Module({"   CLS", "\tPRINT"}), Module({"CLS", "PRINT"})},
  });
}

// A line of plain code is written at once; a line that begins as a
// comment, a directive, a label or a number may not be, nor one whose end
// is trimmed or kept, nor one that goes on a statement: each beside the
// other.
TEST(ModernLinesTest, PlainLinesAndTheirNeighbours) {
  // With CASE indented, WritePlanned declines every line, because Planned has to see each
  // statement to note where the SELECT blocks stand.
  FormatSettings caseIndent = Modern();
  caseIndent.caseIndent = true;
  // "REM $DYNAMIC" is a metacommand and keeps its three blanks, while "rem note" goes to the
  // level's four. The one line ending in CR LF comes out with LF like the rest. The continued line
  // was 6 blanks right of its first line, which moves to 4, so it lands at 10.
  ExpectCases({
      {"PRINT as ?, a metacommand, REM, a label, trailing blanks, a colon first, a directive",
       Module({"DO", "?  \"a\"", "   REM $DYNAMIC", "  rem note", "Again:  x = 1", "  x = 2\r", "y = 3   ", ":  z = 4",
               "#lang \"qb\"", "LOOP"}),
       Module({"DO", "    ?  \"a\"", "   REM $DYNAMIC", "    rem note", "Again:  x = 1", "    x = 2", "    y = 3",
               "    :  z = 4", "#lang \"qb\"", "LOOP"})},
      {"CASE one level in its SELECT and its statements one more",
       Module({"SELECT CASE k", "CASE 1", "x = 1", "END SELECT"}),
       Module({"SELECT CASE k", "    CASE 1", "        x = 1", "END SELECT"}), caseIndent},
      {"a continued line keeps its offset from the plain line it goes on",
       Module({"DO", "x = 1 + _", "      2", "  y = 3", "LOOP"}),
       Module({"DO", "    x = 1 + _", "          2", "    y = 3", "LOOP"}), Modern(Dialect::Qb64)},
  });
}

// Most QuickBASIC lines are told to move no level from their first bytes,
// without being laid out; the words that look like them must not be.
TEST(ModernLinesTest, LinesToldFromTheirFirstBytes) {
  // Near misses sit beside the real words: RETURN and Row share their R with REM, NEXTX is a
  // variable and must not close a loop, and the colon in "' done: yes" lies in a comment, so it
  // makes no label. Both settings run on the same text, so only the settings can explain a
  // difference.
  const std::string source =
      Module({"SUB s", "x = 1", "SELECT CASE x", "CASE 1", "?\"one\"", "CASE ELSE", "Again:", "RETURN", "REM a note",
              "  ", "rem: y = 2", "LOCATE 1, 2", "IF x THEN", "Row = 3", "ELSE", "NEXTX = 4", "END IF", "Call:",
              "END SELECT", "x = 2 ' done: yes", "END SUB"});
  // RETURN shows the difference between the first two cases: 8 blanks with CASE at SELECT's
  // column, 12 with CASE one level in. In the numbered case, "' stays" has 2 blanks, no whole
  // level, and goes to the body's 4, while "rem also" already stands at END SUB's column and stays
  // there.
  ExpectCases({
      {"CASE, ELSE, labels, REM and the block words' first bytes",
       source,
       Module({"SUB s", "    x = 1", "    SELECT CASE x", "    CASE 1", "        ?\"one\"", "    CASE ELSE", "Again:",
               "        RETURN", "        REM a note", "", "        rem: y = 2", "        LOCATE 1, 2",
               "        IF x THEN", "            Row = 3", "        ELSE", "            NEXTX = 4", "        END IF",
               "Call:", "    END SELECT", "    x = 2 ' done: yes", "END SUB"})},
      {"the same with CASE and labels indented",
       source,
       Module({"SUB s", "    x = 1", "    SELECT CASE x", "        CASE 1", "            ?\"one\"",
               "        CASE ELSE", "            Again:", "            RETURN", "            REM a note", "",
               "            rem: y = 2", "            LOCATE 1, 2", "            IF x THEN", "                Row = 3",
               "            ELSE", "                NEXTX = 4", "            END IF", "            Call:",
               "    END SELECT", "    x = 2 ' done: yes", "END SUB"}),
       With(Modern(), false, true, true)},
      {"numbered lines and comments alone",
       Module({"SUB s", "10 PRINT x", "20   REM note", "30 FOR i = 1 TO 2", "  40 x = i: y = 2", "50 NEXT",
               "60 ' done", "  ' stays", "rem also", "END SUB"}),
       Module({"SUB s", "10     PRINT x", "20     REM note", "30     FOR i = 1 TO 2", "40         x = i: y = 2",
               "50     NEXT", "60     ' done", "    ' stays", "rem also", "END SUB"})},
  });
}

TEST(ModernLinesTest, IndentsByTheUnitAsked) {
  FormatSettings two = Modern();
  two.indent = 2;
  // Level 2 gives 2 * 2 = 4 spaces here, and two TABs in the second case. TAB indentation is
  // turned away by the quick paths for plain lines, so that case also covers the lines built anew.
  ExpectCases({
      {"two spaces", Module({"WHILE a", "WHILE b", "x", "WEND", "WEND"}),
       Module({"WHILE a", "  WHILE b", "    x", "  WEND", "WEND"}), two},
      {"one TAB a level", Module({"WHILE a", "WHILE b", "x", "WEND", "WEND"}),
       Module({"WHILE a", "\tWHILE b", "\t\tx", "\tWEND", "WEND"}), With(Modern(), true, false, false)},
  });
}

TEST(ModernLinesTest, CaseStandsAtSelectOrOneLevelIn) {
  // One source for both settings, with an IF inside the CASE to show that deeper blocks move along
  // with it.
  const std::string source = Module({"SELECT CASE k", "CASE 1", "x = 1", "IF x THEN", "y", "END IF", "CASE ELSE: z",
                                     "END SELECT", "w"});
  // Every SELECT open around a line adds one level to its nesting. In the nested case x has
  // nesting 2 plus 2 SELECT blocks, so 4 * 4 = 16 blanks; the inner CASE has 1 + 2, so 12; the
  // inner END SELECT counts only the outer block, 1 + 1, so 8.
  ExpectCases({
      {"at SELECT's column", source,
       Module({"SELECT CASE k", "CASE 1", "    x = 1", "    IF x THEN", "        y", "    END IF", "CASE ELSE: z",
               "END SELECT", "w"})},
      {"one level in", source,
       Module({"SELECT CASE k", "    CASE 1", "        x = 1", "        IF x THEN", "            y",
               "        END IF", "    CASE ELSE: z", "END SELECT", "w"}),
       With(Modern(), false, true, false)},
      {"one level in, nested", Module({"SELECT CASE a", "CASE 1", "SELECT CASE b", "CASE 2", "x", "END SELECT",
                                       "END SELECT"}),
       Module({"SELECT CASE a", "    CASE 1", "        SELECT CASE b", "            CASE 2", "                x",
               "        END SELECT", "END SELECT"}),
       With(Modern(), false, true, false)},
  });
}

TEST(ModernLinesTest, CommentsStandWithTheCode) {
  // With CASE indented, the next CASE stands at 4 blanks and the body at 8, so a comment written
  // at either column must stay where it is.
  const FormatSettings cases = With(Modern(), false, true, false);
  // A comment has to wait for the next line of code, since only that line tells whether the
  // closer's column is open to it. Before END IF at column 1, a comment at 0 blanks stays; those
  // at 2 and 10 match neither column and go to the body's 4. The comment after END SUB has no code
  // after it and is written when the module ends, at level 0.
  ExpectCases({
      {"a comment alone takes the level of a statement there",
       Module({"SUB s", "' body", "x = 1", "END SUB", "      ' top"}),
       Module({"SUB s", "    ' body", "    x = 1", "END SUB", "' top"})},
      {"before a closer, at the closer's column or the body's, as written",
       Module({"IF a THEN", "x", "' at the closer", "ELSE", "y", "    ' at the body", "END IF"}),
       Module({"IF a THEN", "    x", "' at the closer", "ELSE", "    y", "    ' at the body", "END IF"})},
      {"any other column goes to the body's",
       Module({"IF a THEN", "x", "  ' between", "          ' deeper", "END IF"}),
       Module({"IF a THEN", "    x", "    ' between", "    ' deeper", "END IF"})},
      {"REM is a comment too", Module({"DO", "rem note", "x", "LOOP"}),
       Module({"DO", "    rem note", "    x", "LOOP"})},
      {"blank lines and other comments between the comment and the closer",
       Module({"DO", "x", "' kept", "", "    ' kept too", "LOOP", "  ' to column 1", "", "y"}),
       Module({"DO", "    x", "' kept", "", "    ' kept too", "LOOP", "' to column 1", "", "y"})},
      {"with CASE indented, the CASE's column or the body's before the next CASE",
       Module({"SELECT CASE k", "CASE 1", "x", "    ' at the case", "        ' at the body", "CASE 2", "END SELECT"}),
       Module({"SELECT CASE k", "    CASE 1", "        x", "    ' at the case", "        ' at the body",
               "    CASE 2", "END SELECT"}),
       cases},
  });
}

TEST(ModernLinesTest, ContinuedLinesKeepTheirOffset) {
  // Both dialects continue a statement with "_" and must give the same layout.
  for (const Dialect dialect : {Dialect::Qb64, Dialect::Fb}) {
    SCOPED_TRACE(std::string(DialectName(dialect)));
    // The offset is taken from the statement's first line, not from the line before: lines at 0, 8
    // and 6 blanks become 4, 12 and 10. It may also be negative: 8 and 6 become 4 and 2.
    ExpectCases({
        {"spaces", Module({"SUB s", "total = a + _", "        b + _", "      c", "END SUB"}),
         Module({"SUB s", "    total = a + _", "            b + _", "          c", "END SUB"}), Modern(dialect)},
        {"left of the first line", Module({"SUB s", "        total = a + _", "      b", "END SUB"}),
         Module({"SUB s", "    total = a + _", "  b", "END SUB"}), Modern(dialect)},
        {"TABs", Module({"SUB s", "total = a + _", "\t\tb", "END SUB"}),
         Module({"SUB s", "\ttotal = a + _", "\t\t\tb", "END SUB"}), With(Modern(dialect), true, false, false)},
    });
  }
}

TEST(ModernLinesTest, LabelsStandInColumnOneOrWithTheCode) {
  const std::string source = Module({"SUB s", "  Again:", "x = 1", "  Done: y = 2", "END SUB"});
  // A label is planned with no blanks, which is how the sink tells it from a statement at level 0.
  // It places its whole line, so "y = 2" after "Done:" goes to column 1 with it.
  ExpectCases({
      {"column 1", source, Module({"SUB s", "Again:", "    x = 1", "Done: y = 2", "END SUB"})},
      {"with the code", source, Module({"SUB s", "    Again:", "    x = 1", "    Done: y = 2", "END SUB"}),
       With(Modern(), false, false, true)},
  });
}

TEST(ModernLinesTest, MetacommandsAndConditionalBlocks) {
  // The first line of code settles the whole conditional block, across its #else: x is written one
  // level past the SUB's, so y moves to 8 blanks although it was written at 2. In the column 1
  // case x gets 4 blanks, which is just the SUB's level, so a second pass must not take it for one
  // level further in.
  ExpectCases({
      {"QB64's metacommands as written, the block at the surrounding level",
       Module({"  $CONSOLE", "SUB s", "$IF WIN THEN", "x = 1", "$ELSE", "    y = 2", "$END IF", "    '$INCLUDE: 'a.bi'",
               "END SUB"}),
       Module({"  $CONSOLE", "SUB s", "$IF WIN THEN", "    x = 1", "$ELSE", "    y = 2", "$END IF",
               "    '$INCLUDE: 'a.bi'", "END SUB"}),
       Modern(Dialect::Qb64)},
      {"a block whose first line of code is one level in stands one level in",
       Module({"SUB s", "    #ifdef X", "        x = 1", "    #else", "  y = 2", "    #endif", "z", "END SUB"}),
       Module({"SUB s", "    #ifdef X", "        x = 1", "    #else", "        y = 2", "    #endif", "    z",
               "END SUB"}),
       Modern(Dialect::Fb)},
      {"a block in column 1 with its code at the level",
       Module({"SUB s", "#if X", "x = 1", "#endif", "END SUB"}),
       Module({"SUB s", "#if X", "    x = 1", "#endif", "END SUB"}), Modern(Dialect::Fb)},
      {"#include and #define as written", Module({"   #include \"a.bi\"", "#define N 3", "  x = N"}),
       Module({"   #include \"a.bi\"", "#define N 3", "x = N"}), Modern(Dialect::Fb)},
  });
}

TEST(ModernLinesTest, LinesKeptAsTheyStandAndBlockComments) {
  // The comments that switch formatting off and on are themselves laid out; only the lines between
  // them keep their blanks, those at the end included. Likewise the line that opens a block
  // comment moves, but the lines after it, up to the closing one, do not.
  ExpectCases({
      {"between tavlo: off and on",
       Module({"DO", "' tavlo: off", "      x = 1   ", "' tavlo: on", "y", "LOOP"}),
       Module({"DO", "    ' tavlo: off", "      x = 1   ", "    ' tavlo: on", "    y", "LOOP"})},
      {"inside a block comment", Module({"DO", "/' a", "        b   ", "'/", "LOOP"}),
       Module({"DO", "    /' a", "        b   ", "'/", "LOOP"}), Modern(Dialect::Fb)},
  });
}

TEST(ModernLinesTest, MarkersStandOnALineOfTheirOwn) {
  // Taken from the constant, so the expected texts follow the marker's wording.
  const std::string marker(kNestingMarker);
  // A line stays whole, so the marker for a NEXT in its middle has to follow the line. Old markers
  // are dropped before new ones are placed: two go in and one comes out, for the DO left open. A
  // marker inside a continued statement would cut it in two, so it is held back until the last
  // piece is written.
  ExpectCases({
      {"after the line whose statement broke the nesting", Module({"x = 1: NEXT: y = 2", "z"}),
       Module({"x = 1: NEXT: y = 2", marker, "z"})},
      {"an old marker goes and a new one comes where the nesting is still wrong",
       Module({"DO", marker, "x", "  " + marker}), Module({"DO", "    x", marker})},
      {"after a statement continued over lines, at its end", Module({"NEXT: x = 1 + _", "2", "y"}),
       Module({"NEXT: x = 1 + _", "2", marker, "y"}), Modern(Dialect::Qb64)},
  });
}

TEST(ModernLinesTest, TheAlarmAndTheNestingReportAreTheClassicStyles) {
  const std::string source = Module({"x = 1: NEXT", "DO: y = 2"});
  for (const Style style : {Style::Classic, Style::Modern}) {
    SCOPED_TRACE(style == Style::Modern ? "modern" : "classic");
    FormatSettings settings;
    settings.style = style;
    LoggingSpeaker tones;
    FormatModuleText(source, settings, tones);
    // The same pair of tones for each fault. This is checked before the guarded run, which is
    // handed the same speaker and could add to the list.
    EXPECT_EQ(tones.tones, (std::vector<std::pair<int, int>>{{555, 5}, {333, 9}, {555, 5}, {333, 9}}));
    BytesInput input(source);
    NoBreakTrap noBreak;
    NestingReport report;
    std::string out;
    FormatGuarded(input, settings, tones, noBreak, out, &report);
    // Stops the test when the count is wrong, since the lines below index into the list.
    ASSERT_EQ(report.problems().size(), 2u);
    EXPECT_EQ(report.problems()[0].line, 1u);
    EXPECT_EQ(report.problems()[1].line, 2u);
  }
}

TEST(ModernLinesTest, AByteOrderMarkAndCrLfLineEnds) {
  // The sources are spelled out because Module ends each line with LF alone. The expected mark is
  // a literal of its own, as the D of "DO" would otherwise be read as part of the hex escape. Once
  // trailing blanks are trimmed, a CR left last would join the LF into one line end and be lost,
  // so one blank is put back after it; the cases take this through each kind of line.
  ExpectCases({
      {"the mark stays in front", "\xEF\xBB\xBF  DO\r\nx\r\nLOOP\r\n", "\xEF\xBB\xBF" "DO\r\n    x\r\nLOOP\r\n"},
      {"a last byte that would end the line keeps a blank after it", "DO\n  x = 1 ' \r  \nLOOP\n",
       "DO\n    x = 1 ' \r \nLOOP\n"},
      {"so does the next line of a continued statement", "DO\nx = a + _\n  b\r\r\nLOOP\n",
       "DO\n    x = a + _\n      b\r \nLOOP\n", Modern(Dialect::Fb)},
      {"and a line kept as it stands", "DO\n' tavlo: off\n  y\r\r\n' tavlo: on\nLOOP\n",
       "DO\n    ' tavlo: off\n  y\r \n' tavlo: on\nLOOP\n"},
      {"and a comment alone", "DO\n' c\r\r\nx\nLOOP\n", "DO\n    ' c\r \n    x\nLOOP\n"},
      {"and a line that leaves a string open", "DO\na$ = \"x\r\r\nLOOP\n", "DO\n    a$ = \"x\r \nLOOP\n"},
  });
}

TEST(ModernLinesTest, TheClassicStyleIsNotChanged) {
  // Default settings, with no style chosen. The classic layout splits "DO: x = 1" into two lines,
  // at 8 and 11 blanks, where the modern style would keep it whole.
  FormatSettings classic;
  EXPECT_EQ(FormatModuleText(Module({"DO: x = 1", "LOOP"}), classic),
            Module({"        DO", "           x = 1", "        LOOP"}));
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// The earlier tests leave the keyword case at its default, under which keywords stay as typed.
FormatSettings ModernIn(KeywordCase keywordCase, Dialect dialect = Dialect::Qb) {
  FormatSettings settings = Modern(dialect);
  settings.keywordCase = keywordCase;
  return settings;
}

// Every kind of kept line takes the keyword case: a plain line, one built
// anew (a line number, TAB indentation), a continued one; comments, strings
// and DATA stay as written.
TEST(ModernLinesTest, KeptLinesTakeTheKeywordCase) {
  // Qb64 is needed for the line continued with "_".
  FormatSettings tabs = ModernIn(KeywordCase::Upper, Dialect::Qb64);
  tabs.indentWithTabs = true;
  // Only keywords change: the FOR inside quotes, the PRINT in the comment and the items after DATA
  // stay as typed. In the TAB case the first line stays at column 1, so the continued line keeps
  // its three spaces and they are not turned into TABs.
  ExpectCases({
      {"plain lines, mixed", Module({"sub s", "for i = 1 to 3: print i: next", "end sub"}),
       Module({"Sub s", "    For i = 1 To 3: Print i: Next", "End Sub"}), ModernIn(KeywordCase::Mixed)},
      {"a numbered line and a comment", Module({"10 PRINT \"FOR\" ' PRINT", "IF x THEN", "GOTO 10", "END IF"}),
       Module({"10 print \"FOR\" ' PRINT", "if x then", "    goto 10", "end if"}), ModernIn(KeywordCase::Lower)},
      {"tabs and a continued line", Module({"if a and _", "   b then", "data print, for", "end if"}),
       Module({"IF a AND _", "   b THEN", "\tDATA print, for", "END IF"}), tabs},
  });
}

}  // namespace
}  // namespace tavlo
