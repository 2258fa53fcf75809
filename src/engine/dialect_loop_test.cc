// The line loop under the QB64 and FreeBASIC rules: what lasts from one
// statement or line to the next (continuations, preprocessor branches,
// library, ASM and macro blocks, block comments), each module as a table of
// its lines and what they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_loop.h"
#include "layout_lines.h"

namespace tavlo {
namespace {

// One row of a test table. The tables fill it by brace initialisation without member names, so the
// order of the members is part of every row: source and want have the same type, and swapping them
// here would still compile while turning each expectation round.
struct Case {
  // Says in a few words what the row proves; Check puts it into the failure trace, so it should
  // tell the row apart from its neighbours.
  std::string name;
  Dialect dialect;
  // Lines of the module to format. Many rows end in a plain statement such as "x = 1" that has
  // nothing to do with the construct under test: the place it is given shows the level the
  // construct left behind.
  std::vector<std::string> source;
  // Expected lines. The number before the bar tells where a statement is placed: 8 at level 0 and
  // 3 more for each open block (11, 14, 17), while 5 belongs to a closer that took the level below
  // 0. "M" stands for the nesting marker. Labels, line numbers and kept comment lines carry no
  // number, since the level does not move them.
  std::vector<std::string> want;
};

void Check(const Case& c) {
  // All rows of all tests fail at the same two lines below, so only this trace tells which row and
  // which dialect it was.
  SCOPED_TRACE(c.name + " (" + std::string(DialectName(c.dialect)) + ")");
  // Only the dialect is set. Everything else keeps its default, and the numbers in the tables are
  // written for those defaults.
  FormatSettings settings;
  settings.dialect = c.dialect;
  const std::string once = FormatModuleText(Lf(c.source), settings);
  // An EXPECT and not an ASSERT, so that the second pass is still checked after a wrong first one.
  // That pass compares with the first result and not with the table, which keeps the two failures
  // apart.
  EXPECT_EQ(once, Want(c.want));
  EXPECT_EQ(FormatModuleText(once, settings), once);  // a second run changes nothing
}

// Short names keep the rows readable. The plain QuickBASIC dialect has none, as only the last test
// uses it.
const Dialect Q = Dialect::Qb64;
const Dialect F = Dialect::Fb;

// A statement continued with "_" spreads over several lines but changes the level once. Its later
// pieces stand one step right of the first, and what the statement opens or closes is settled by
// all of its pieces together, so the nesting check has to wait for the last one. A piece is also
// no fresh statement: "20, 30" after "DATA 1, _" gives no line number.
TEST(DialectLoopTest, Continuations) {
  // Example for NEXT: two FORs bring the level to 2, so "Next j, _" stands at 11 and its second
  // piece "i" one step further at 14. The comma in the first piece makes the statement close both
  // loops, and "x = 1" is back at 8. Comments go to stops where the number, the code length and
  // the gap add up to a multiple of 16: for "b" & _ with its quotes that is 11 + 7 + 14 = 32.
  const Case cases[] = {
      {"pieces one step right, comments at their stops", F,
       {"Dim s As String = \"a\" & _", "\"b\" & _     ' note", "  \"c\"", "x = 1"},
       {"8|Dim s As String = \"a\" & _", "11|\"b\" & _" + std::string(14, ' ') + "' note", "11|\"c\"", "8|x = 1"}},
      {"a block IF known by its last piece", Q, {"IF a AND _", "b THEN", "x = 1", "END IF"},
       {"8|IF a AND _", "11|b THEN", "11|x = 1", "8|END IF"}},
      {"past THEN the pieces are not cut", F, {"If a Then _", "x = 1: y = 2", "z = 3"},
       {"8|If a Then _", "11|x = 1: y = 2", "8|z = 3"}},
      {"a colon ends the last piece", Q, {"PRINT a; _", "b: c = 1"}, {"8|PRINT a; _", "11|b", "8|c = 1"}},
      {"a piece after a colon is a piece", Q, {"x = a + _: b", "y = 1"}, {"8|x = a + _", "11|b", "8|y = 1"}},
      {"a lone _ only joins", F, {"x = 1: _", "y = 2"}, {"8|x = 1", "8|_", "8|y = 2"}},
      {"no continuation after a name byte", F, {"x = max_", "y = 1"}, {"8|x = max_", "8|y = 1"}},
      {"NEXT counts the commas of every piece", F,
       {"For i = 1 To 2: For j = 1 To 2", "Next j, _", "i", "x = 1"},
       {"8|For i = 1 To 2", "11|For j = 1 To 2", "11|Next j, _", "14|i", "8|x = 1"}},
      {"the check waits for the last piece", F, {"x = 1", "Next _", "' c", "y = 1"},
       {"8|x = 1", "5|Next _", "' c", "M", "8|y = 1"}},
      {"an open block flagged after the last piece", Q, {"SUB F (a, _", "b)"}, {"8|SUB F (a, _", "11|b)", "M"}},
      // No marker follows a line that goes on: it would be read as the
      // statement's next piece.
      {"the module ends inside a statement", F, {"Sub F(a, _"}, {"8|Sub F(a, _"}},
      {"the module ends inside a FOR", Q, {"x = 1", "FOR i=1 TO 2 _"}, {"8|x = 1", "8|FOR i=1 TO 2 _"}},
      {"the module ends in a lone _", Q, {"FOR i = 1 TO 2: _"}, {"8|FOR i = 1 TO 2", "11|_"}},
      {"the module ends in a comment after _", F, {"Sub F(a, _ ' more"}, {"8|Sub F(a, _" + std::string(14, ' ') + "' more"}},
      {"a comment ending in _ ends the statement", F, {"Sub F(a) ' _"}, {"8|Sub F(a)" + std::string(16, ' ') + "' _", "M"}},
      // An old marker that a continued line runs into stays where it is,
      // and the line after it stays a statement of its own.
      {"a marker after a continued line stays", Q,
       {"PRINT \"a\"; _", std::string(kNestingMarker), "PRINT \"b\""}, {"8|PRINT \"a\"; _", "M", "8|PRINT \"b\""}},
      {"so it does with blanks around it", F,
       {"x = 1: Print \"a\"; _", "   " + std::string(kNestingMarker) + "  ", "Print \"b\""},
       {"8|x = 1", "8|Print \"a\"; _", "M", "8|Print \"b\""}},
      {"so it does after a line of ASM that reads as going on", F,
       {"Asm", "mov eax, _", std::string(kNestingMarker), "End Asm"}, {"8|Asm", "11|mov eax, _", "M", "8|End Asm"}},
      {"and at the module's end", F, {"For i = 1 To 2 _", std::string(kNestingMarker)}, {"8|For i = 1 To 2 _", "M", "M"}},
      // Nor does one follow a statement continued into "tavlo: off": it
      // would stand among the lines kept as they are, and stay there.
      {"a statement continued into tavlo: off", F, {"Next _", "' tavlo: off", "x", "' tavlo: on", "y"},
       {"5|Next _", "' tavlo: off", "x", "' tavlo: on", "8|y"}},
      {"a stray closer ended by an empty piece", F, {"Next _: : ", "x = 1"}, {"5|Next _", "7|", "M", ":", "8|x = 1"}},
      {"a line number before the first piece", Q, {"10 PRINT a; _", "b"}, {" 10 ", "8|PRINT a; _", "11|b"}},
      {"a piece that looks like a number", Q, {"DATA 1, _", "20, 30"}, {"8|DATA 1, _", "11|20, 30"}},
      {"a directive continued is one statement", F,
       {"#define Z(a) _", "  a + _", "  b: c", "x = 1"}, {"8|#define Z(a) _", "11|a + _", "11|b: c", "8|x = 1"}},
  };
  for (const Case& c : cases) Check(c);
}

// Only one branch of a conditional is compiled, so the branches are alternatives and must not add
// up. Each starts again from the level at the opening directive, and the level after the closing
// directive is the one the first branch of code ended at. A later branch that ends at another
// level is flagged after the directive that ends it. The first branch of "#if 0" holds no code and
// is left out of this comparison.
TEST(DialectLoopTest, PreprocessorBranches) {
  // Example with three unequal branches: the first ends with one FOR open, the second with nothing
  // open, so the marker follows "#else"; the third ends with two DOs open, so another follows
  // "#endif". The level goes on from the first branch, which is why "Next" closes the FOR at 8
  // without a marker. Under "#if 0" a nested "#if" still has to be counted, or its "#endif" would
  // end the outer one too early.
  const Case cases[] = {
      {"$IF branches that each open an IF", Q,
       {"$IF WIN THEN", "IF a THEN", "$ELSE", "IF b THEN", "$END IF", "x = 1", "END IF"},
       {"8|$IF WIN THEN", "11|IF a THEN", "8|$ELSE", "11|IF b THEN", "8|$END IF", "11|x = 1", "8|END IF"}},
      {"#ifdef with three branches", F,
       {"#ifdef A", "If a Then", "#elseifdef B", "If b Then", "#else", "If c Then", "#endif", "print 1", "End If"},
       {"8|#ifdef A", "11|If a Then", "8|#elseifdef B", "11|If b Then", "8|#else", "11|If c Then", "8|#endif",
        "11|print 1", "8|End If"}},
      {"a deleted END IF in a branch is flagged", Q,
       {"$IF WIN THEN", "IF a THEN", "END IF", "$ELSE", "IF b THEN", "$END IF", "x = 1"},
       {"8|$IF WIN THEN", "11|IF a THEN", "11|END IF", "8|$ELSE", "11|IF b THEN", "8|$END IF", "M", "8|x = 1"}},
      {"a branch that closes a block opened before", F,
       {"If a Then", "#ifdef X", "End If", "#else", "End If", "#endif", "x = 1"},
       {"8|If a Then", "11|#ifdef X", "11|End If", "11|#else", "11|End If", "11|#endif", "8|x = 1"}},
      {"the first branch of #if 0 is no code", F,
       {"#if 0", "If x Then", "#if defined(Y)", "Sub eax", "#endif", "#else", "y = 1", "#endif", "z = 1"},
       {"8|#if 0", "11|If x Then", "11|#if defined(Y)", "11|Sub eax", "11|#endif", "8|#else", "11|y = 1", "8|#endif",
        "8|z = 1"}},
      {"#if 0 alone", F, {"#if 0", "End Sub", "#endif"}, {"8|#if 0", "11|End Sub", "8|#endif"}},
      {"a stray end of branches", Q, {"$END IF", "x = 1"}, {"5|$END IF", "M", "8|x = 1"}},
      {"each branch closes the loop opened before", F,
       {"Do", "#if A", "Loop Until x", "#else", "Loop Until y", "#endif", "x = 1"},
       {"8|Do", "11|#if A", "11|Loop Until x", "11|#else", "11|Loop Until y", "11|#endif", "8|x = 1"}},
      {"and a later LOOP closes nothing", F, {"Do", "#if A", "Loop Until x", "#else", "Loop Until y", "#endif", "Loop"},
       {"8|Do", "11|#if A", "11|Loop Until x", "11|#else", "11|Loop Until y", "11|#endif", "5|Loop", "M"}},
      {"three $IF branches each closing the loop", Q,
       {"DO", "$IF WIN THEN", "LOOP UNTIL a", "$ELSEIF MAC THEN", "LOOP UNTIL b", "$ELSE", "LOOP UNTIL c", "$END IF"},
       {"8|DO", "11|$IF WIN THEN", "11|LOOP UNTIL a", "11|$ELSEIF MAC THEN", "11|LOOP UNTIL b", "11|$ELSE",
        "11|LOOP UNTIL c", "11|$END IF"}},
      {"each branch that ends elsewhere than the first is flagged", F,
       {"#if A", "For i = 1 To 2", "#elseif B", "x = 1", "#else", "Do", "Do", "#endif", "Next"},
       {"8|#if A", "11|For i = 1 To 2", "8|#elseif B", "11|x = 1", "8|#else", "M", "11|Do", "14|Do", "8|#endif", "M",
        "8|Next"}},
      {"a closer in the first branch of #if 0", F, {"Do", "#if 0", "Loop", "#else", "Loop Until y", "#endif", "x = 1"},
       {"8|Do", "11|#if 0", "14|Loop", "11|#else", "11|Loop Until y", "11|#endif", "8|x = 1"}},
      // "no end takes the level below the one inside the macro", in its branches too.
      {"branches in a macro's body closing what it does not hold", F,
       {"#macro CLOSE_LOOP()", "#ifdef A", "Loop Until a", "#else", "Loop Until b", "#endif", "x = 1", "#endmacro",
        "y = 1"},
       {"8|#macro CLOSE_LOOP()", "11|#ifdef A", "11|Loop Until a", "11|#else", "11|Loop Until b", "11|#endif",
        "11|x = 1", "8|#endmacro", "8|y = 1"}},
      {"branches in a macro's body closing a block it opened", F,
       {"#macro M()", "Do", "#ifdef A", "Loop Until a", "#else", "Loop Until b", "#endif", "x = 1", "#endmacro"},
       {"8|#macro M()", "11|Do", "14|#ifdef A", "14|Loop Until a", "14|#else", "14|Loop Until b", "14|#endif",
        "11|x = 1", "8|#endmacro"}},
  };
  for (const Case& c : cases) Check(c);
}

// In these blocks the usual keywords lose their meaning. SUB and FUNCTION in a library are
// prototypes without an end, and in ASM words such as "Sub" and "loop" are instructions, whose
// lines are not cut at colons either. A foreign end closes such a block and is flagged, which
// keeps one forgotten END from swallowing the rest of the module.
TEST(DialectLoopTest, LibraryAsmAndMacroBlocks) {
  // Example for "End Sub" inside ASM: it closes the ASM block only, so it stands at 11 with a
  // marker, "x = 1" stays at 11 inside the Sub, and the Sub still open at the end brings the
  // second marker. A macro may hold half a block: after "#endmacro" the level is the one from
  // before "#macro", whether the body left a For open or had a "Next" too many, and neither is
  // flagged.
  const Case cases[] = {
      {"prototypes inside DECLARE LIBRARY", Q,
       {"DECLARE LIBRARY \"gl\"", "SUB glClear (BYVAL m AS LONG)", "FUNCTION glGetError& ()", "END DECLARE",
        "SUB Main", "END SUB"},
       {"8|DECLARE LIBRARY \"gl\"", "11|SUB glClear (BYVAL m AS LONG)", "11|FUNCTION glGetError& ()",
        "8|END DECLARE", "8|SUB Main", "8|END SUB"}},
      {"another end inside DECLARE LIBRARY ends it", Q,
       {"DECLARE LIBRARY", "SUB glClear", "END SUB", "x = 1"},
       {"8|DECLARE LIBRARY", "11|SUB glClear", "8|END SUB", "M", "8|x = 1"}},
      {"a fault at the end of a module still open is flagged twice", Q,
       {"SUB A", "DECLARE LIBRARY", "END SUB"}, {"8|SUB A", "11|DECLARE LIBRARY", "11|END SUB", "M", "M"}},
      {"END DECLARE with no library", Q, {"END DECLARE", "x = 1"}, {"8|END DECLARE", "M", "8|x = 1"}},
      {"inside ASM every line is the machine's", F,
       {"Asm", "Sub eax, 1: mov ebx, 2", "loop again", "End Asm", "x = 1"},
       {"8|Asm", "11|Sub eax, 1: mov ebx, 2", "11|loop again", "8|End Asm", "8|x = 1"}},
      {"an ASM block opened inside another ends the other", F,
       {"Asm", "mov eax, 1", "Asm", "mov ebx, 2", "End Asm", "x = 1"},
       {"8|Asm", "11|mov eax, 1", "8|Asm", "M", "11|mov ebx, 2", "8|End Asm", "8|x = 1"}},
      {"another block's end inside ASM ends it", F,
       {"Sub F", "Asm", "mov eax, 1", "End Sub", "x = 1"},
       {"8|Sub F", "11|Asm", "14|mov eax, 1", "11|End Sub", "M", "11|x = 1", "M"}},
      {"macros holding half a block", F,
       {"#macro BEGIN_LOOP(n)", "For i = 1 To n", "#endmacro", "#macro END_LOOP()", "Next", "Next", "#endmacro",
        "x = 1"},
       {"8|#macro BEGIN_LOOP(n)", "11|For i = 1 To n", "8|#endmacro", "8|#macro END_LOOP()", "8|Next", "8|Next",
        "8|#endmacro", "8|x = 1"}},
  };
  for (const Case& c : cases) Check(c);
}

// Words that open a block in one place and not in another: a field called scope, a type alias, an
// assignment to "Function", and a constructor call inside a constructor. Taking any of them for an
// opener would push the lines after it to the right and end in a false marker.
TEST(DialectLoopTest, FreeBasicBlocksAndTraps) {
  // A "#" statement runs to the end of its line. In "x = 1: #define Y 2: z" the first colon
  // therefore parts two statements and the second belongs to the definition, and the If and End If
  // inside a "#define" do not touch the level.
  const Case cases[] = {
      {"a field named scope", F, {"Type T", "scope As Long", "End Type"}, {"8|Type T", "11|scope As Long", "8|End Type"}},
      {"a type alias", F, {"Type T As U", "x = 1"}, {"8|Type T As U", "8|x = 1"}},
      {"a function's value", F, {"Private Function F() As Integer", "Function = 1", "End Function"},
       {"8|Private Function F() As Integer", "11|Function = 1", "8|End Function"}},
      {"a constructor called in a constructor", F, {"Constructor Foo()", "Constructor()", "End Constructor"},
       {"8|Constructor Foo()", "11|Constructor()", "8|End Constructor"}},
      {"a #define holding IF and colons", F, {"#define X(a) If a Then : Print a : End If", "x = 1: #define Y 2: z"},
       {"8|#define X(a) If a Then : Print a : End If", "8|x = 1", "8|#define Y 2: z"}},
      {"a # statement keeps the colons it ends in", F, {"#print a::", "x = 1: #print b:"},
       {"8|#print a::", "8|x = 1", "8|#print b:"}},
      {"blocks of FreeBASIC", F,
       {"Namespace N", "Enum E", "A", "End Enum", "Scope", "With p", ".x = 1", "End With", "End Scope",
        "End Namespace"},
       {"8|Namespace N", "11|Enum E", "14|A", "11|End Enum", "11|Scope", "14|With p", "17|.x = 1", "14|End With",
        "11|End Scope", "8|End Namespace"}},
      {"a deleted End Scope is flagged", F, {"Scope", "x = 1"}, {"8|Scope", "11|x = 1", "M"}},
  };
  for (const Case& c : cases) Check(c);
}

// In a FreeBASIC TYPE or UNION a colon that gives a bit field its width
// is part of the field; a colon between two statements there still parts
// them, and elsewhere the same bytes are a label and a line number.
TEST(DialectLoopTest, BitFields) {
  // Whether a colon is a width depends on the innermost block at that statement, not at the start
  // of the line. In "Type T: a : 1 As Long: End Type: b: 10 Print" the first field stays whole,
  // but after End Type the same shape gives "b", the line number 10 and "Print". The branches of
  // an "#ifdef" still count as inside the TYPE, while a Scope within it does not. A width has to
  // be a whole number: "c: 1x As Long" falls apart into a label, a line number and the rest.
  const Case cases[] = {
      {"name : bits As type", F, {"Type T", "flag : 1 As ULong", "big:12 as ulong", "End Type"},
       {"8|Type T", "11|flag : 1 As ULong", "11|big:12 as ulong", "8|End Type"}},
      {"As type name : bits, name : bits", F, {"Type T", "As ULong b1 : 1, b2 : 2", "as ubyte x: 3 = 1", "End Type"},
       {"8|Type T", "11|As ULong b1 : 1, b2 : 2", "11|as ubyte x: 3 = 1", "8|End Type"}},
      {"a name and a colon that would be a label", F, {"Type T", "Left:1 As Long", "a: 1 As Long", "End Type"},
       {"8|Type T", "11|Left:1 As Long", "11|a: 1 As Long", "8|End Type"}},
      {"a field named as a block opens nothing", F, {"Type T", "scope : 2 As Long", "End Type"},
       {"8|Type T", "11|scope : 2 As Long", "8|End Type"}},
      {"a comment after the field", F, {"Union U", "a : 1 As Long ' a: 1", "b:2 As Long' c", "End Union"},
       {"8|Union U", "11|a : 1 As Long" + std::string(8, ' ') + "' a: 1", "11|b:2 As Long" + std::string(10, ' ') + "' c",
        "8|End Union"}},
      {"colons between fields still part them", F,
       {"Type T", "a As Long : b : 1 As Long: c As Long", "x : 1 : y As Long", "End Type"},
       {"8|Type T", "11|a As Long", "11|b : 1 As Long", "11|c As Long", "11|x : 1", "11|y As Long", "8|End Type"}},
      {"the statements of a line by the level each begins at", F,
       {"Type T: a : 1 As Long: End Type: b: 10 Print"},
       {"8|Type T", "11|a : 1 As Long", "8|End Type", "8|b", " 10 ", "8|Print"}},
      {"fields in the branches of a TYPE's #ifdef", F,
       {"Type T", "#ifdef X", "a : 1 As Long", "#else", "b : 2 As Long", "#endif", "End Type"},
       {"8|Type T", "11|#ifdef X", "14|a : 1 As Long", "11|#else", "14|b : 2 As Long", "11|#endif", "8|End Type"}},
      {"a declaration continued on the next line", F, {"Type T", "As ULong a : 1, _", "b : 2, c : 3", "End Type"},
       {"8|Type T", "11|As ULong a : 1, _", "14|b : 2, c : 3", "8|End Type"}},
      {"a block inside a TYPE holds no fields", F, {"Type T", "Scope", "a: 1 Print", "End Scope", "End Type"},
       {"8|Type T", "11|Scope", "a:", " 1 ", "14|Print", "11|End Scope", "8|End Type"}},
      {"outside a TYPE a label and a line number", F, {"a: 1 As Long", "Type T", "End Type", "b: 2 Print"},
       {"a:", " 1 ", "8|As Long", "8|Type T", "8|End Type", "b:", " 2 ", "8|Print"}},
      {"no bit fields without a width", F, {"Type T", "a: b As Long", "c: 1x As Long", "End Type"},
       {"8|Type T", "a:", "11|b As Long", "c:", " 1 ", "11|x As Long", "8|End Type"}},
      {"QB64 has no bit fields", Q, {"TYPE T", "a : 1 AS LONG", "END TYPE"},
       {"8|TYPE T", "a:", " 1 ", "11|AS LONG", "8|END TYPE"}},
  };
  for (const Case& c : cases) Check(c);
}

// A TYPE or UNION with no name inside a TYPE or UNION opens a block of its
// own, which its END TYPE or END UNION closes.
TEST(DialectLoopTest, AnonymousTypesAndUnions) {
  // An end closes the innermost open level even when it names the other kind. In the row with the
  // deleted END TYPE three levels are open, "End Union" closes the inner Type at 14, "End Type"
  // closes the Union at 11, and the outer Type left over is flagged only at the end of the module.
  // The word alone opens a block only directly inside a TYPE or UNION, so in "Sub F" it leaves the
  // level as it was.
  const Case cases[] = {
      {"a TYPE in a UNION in a TYPE", F,
       {"Type T", "  Union", "    a As Long", "    Type", "      lo As Short", "      hi As Short", "    End Type",
        "  End Union", "End Type", "x = 1"},
       {"8|Type T", "11|Union", "14|a As Long", "14|Type", "17|lo As Short", "17|hi As Short", "14|End Type",
        "11|End Union", "8|End Type", "8|x = 1"}},
      {"a TYPE with a comment, or with a colon after it", F,
       {"Union U", "Type ' the halves", "lo : 16 As ULong", "End Type", "type: a As Long: end type", "End Union"},
       {"8|Union U", "11|Type ' the halves", "14|lo : 16 As ULong", "11|End Type",
        "11|type", "14|a As Long", "11|end type", "8|End Union"}},
      {"a deleted END TYPE of an anonymous one is flagged", F,
       {"Type T", "Union", "Type", "a As Long", "End Union", "End Type"},
       {"8|Type T", "11|Union", "14|Type", "17|a As Long", "14|End Union", "11|End Type", "M"}},
      {"a TYPE alone elsewhere opens nothing", F, {"Sub F", "Type", "End Sub"}, {"8|Sub F", "11|Type", "8|End Sub"}},
      {"nor in QB64", Q, {"TYPE T", "TYPE", "a AS LONG", "END TYPE"},
       {"8|TYPE T", "11|TYPE", "11|a AS LONG", "8|END TYPE"}},
  };
  for (const Case& c : cases) Check(c);
}

// QB64 takes a number with one full stop for a line label: it goes on a
// line of its own as it stands, as a line number does.
TEST(DialectLoopTest, DecimalLineLabels) {
  // The label keeps its bytes: "03.10" is not turned into a number and back, as that would change
  // the name that a GOTO refers to. One full stop is the limit, with nothing more needed after it,
  // so "2." is a label, while "1.5E3" and "1.2.3" are not and fall back to the rule for line
  // numbers, which takes the leading 1 and leaves ".5E3 x" or ".2.3 y" as the statement.
  const Case cases[] = {
      {"a label before END SUB", Q, {"SUB F", "PRINT 1", "3.1 END SUB"}, {"8|SUB F", "11|PRINT 1", " 3.1 ", "8|END SUB"}},
      {"its bytes as they stand", Q, {"03.10: x = 1: 2. PRINT", "0.5", "7.25 ' c", "GOTO 3.1"},
       {" 03.10 ", "8|x = 1", " 2. ", "8|PRINT", " 0.5 ", " 7.25 ", "' c", "8|GOTO 3.1"}},
      {"after a line number, and a number line again", Q, {"10 1.5 FOR i = 1 TO 2", "NEXT"},
       {" 10 ", " 1.5 ", "8|FOR i = 1 TO 2", "8|NEXT"}},
      {"not a number of another shape", Q, {"1.5E3 x", "1.2.3 y"}, {" 1 ", "8|.5E3 x", " 1 ", "8|.2.3 y"}},
      {"FreeBASIC has no decimal labels", F, {"1.5 x"}, {" 1 ", "8|.5 x"}},
  };
  for (const Case& c : cases) Check(c);
}

// Other places where a dialect's colon parts no statements.
TEST(DialectLoopTest, ColonsThatPartNoStatements) {
  // In a one-line ASM a colon can belong to an address such as "es:[di]", so cutting stops once
  // the statement begins with Asm, while the colon in front of it still parts. A lone "?" is a
  // statement like PRINT and no label: it is indented, and it keeps its colon only when nothing
  // follows on the line.
  const Case cases[] = {
      {"a one-line ASM is the machine's to its end", F, {"Asm mov eax, fs:[0x30] ' tib", "x = 1: Asm mov es:[di], al"},
       {"8|Asm mov eax, fs:[0x30]  ' tib", "8|x = 1", "8|Asm mov es:[di], al"}},
      {"? stands alone before a colon", F, {"?: ? \"a\"", "?:"}, {"8|?", "8|? \"a\"", "8|?:"}},
      {"in QB64 too", Q, {"?:"}, {"8|?:"}},
  };
  for (const Case& c : cases) Check(c);
}

// How deep the comments are nested lasts from line to line. A line that starts inside a comment is
// kept byte for byte, and layout resumes on the line where the outermost comment closes if code
// follows there. The opening mark counts only where code is read, so finding it depends on knowing
// strings, "'" and REM first; missing one of these would hide the code after it from the nesting
// count.
TEST(DialectLoopTest, BlockComments) {
  // Two rows pin down where REM counts. In "x: 10REM /' no" a statement begins after the line
  // number, so REM makes the rest a comment and the For below is code. In "If a Then b: 10REM /'
  // c" the colon after THEN begins no statement, so REM is no comment, the mark opens a block
  // comment and "x '/" is kept as it stands. Under QB64 the same mark is a division sign followed
  // by an ordinary comment.
  const Case cases[] = {
      {"comment lines keep their blanks and are never cut", F,
       {"Sub F", "/' a: b", "  If x Then", "   '/", "End Sub"},
       {"8|Sub F", "/' a: b", "  If x Then", "   '/", "8|End Sub"}},
      {"a closed comment within a line", F,
       {"x = 1 /' c: d '/ : y = 2", "/' e '/ For i = 1 To 2", "Next /' f '/", "If a Then /' g '/", "End If"},
       {"8|x = 1 /' c: d '/", "8|y = 2", "8|/' e '/ For i = 1 To 2", "8|Next /' f '/", "8|If a Then /' g '/",
        "8|End If"}},
      {"a marker inside a block comment is ours", F, {"Sub F", "/' open", "x = 1", std::string(kNestingMarker)},
       {"8|Sub F", "/' open", "x = 1", "M"}},
      {"comments nest", F, {"/' outer /' inner '/ still: If x Then", "'/ x = 1", "y = 2"},
       {"/' outer /' inner '/ still: If x Then", "8|'/ x = 1", "8|y = 2"}},
      {"a comment mark inside a string or a comment", F, {"s = \"/'\": t = 1 ' /' no", "For i = 1 To 2", "Next"},
       {"8|s = \"/'\"", "8|t = 1" + std::string(3, ' ') + "' /' no", "8|For i = 1 To 2", "8|Next"}},
      {"REM against a line number after a colon is a comment", F, {"x: 10REM /' no", "For i = 1 To 2", "Next"},
       {"x:", " 10 ", "REM /' no", "8|For i = 1 To 2", "8|Next"}},
      {"after THEN a colon begins no statement", F, {"If a Then b: 10REM /' c", "x '/", "y = 1"},
       {"8|If a Then b: 10REM /' c", "x '/", "8|y = 1"}},
      {"a line that is one statement knows no colon", F, {"Asm", "mov eax: 10REM /' c", "'/", "End Asm"},
       {"8|Asm", "11|mov eax: 10REM /' c", "'/", "8|End Asm"}},
      {"nor does a # statement", F, {"#define X: 10REM /' c", "'/", "x = 1"},
       {"8|#define X: 10REM /' c", "'/", "8|x = 1"}},
      // A statement continued with "_" into a block comment ends at the
      // end of the line where the comment closes, unless code after it
      // goes on.
      {"a continued statement ends where its comment closes", F,
       {"Sub F", "x = a + _ /' note", " more '/", "Print x", "End Sub"},
       {"8|Sub F", "11|x = a + _ /' note", " more '/", "11|Print x", "8|End Sub"}},
      {"lines wholly inside the comment go on", F,
       {"x = a + _ /' one", "two", "'/ /' three", "'/", "y = 1"},
       {"8|x = a + _ /' one", "two", "'/ /' three", "'/", "8|y = 1"}},
      {"code after the close is the last piece", F, {"x = a + _ /' one", "two '/ b", "y = 1"},
       {"8|x = a + _ /' one", "11|two '/ b", "8|y = 1"}},
      {"or a piece that goes on again", F, {"x = a + _ /' one", "'/ b + _", "c", "y = 1"},
       {"8|x = a + _ /' one", "11|'/ b + _", "11|c", "8|y = 1"}},
      {"a colon after the close ends the statement", F,
       {"x = sqr(a + _ /' one", " two", " cut '/ : Print", "y = 1"},
       {"8|x = sqr(a + _ /' one", " two", "11|cut '/", "8|Print", "8|y = 1"}},
      {"a block's end continued into a comment moves the level at its close", F,
       {"For i = 1 To 2", "Next _ /' i", "'/", "x = 1"}, {"8|For i = 1 To 2", "8|Next _ /' i", "'/", "8|x = 1"}},
      {"QB64 has no block comments", Q, {"x = a /' b", "FOR i = 1 TO 2 '/", "NEXT"},
       {"8|x = a / ' b", "8|FOR i = 1 TO 2" + std::string(10, ' ') + "'/", "8|NEXT"}},
  };
  for (const Case& c : cases) Check(c);
}

// A FreeBASIC string opened by "!" holds escapes: an escaped quote ends
// neither the string nor its statement, and a block comment's mark in it
// opens none.
TEST(DialectLoopTest, EscapedStrings) {
  // Raw literals keep the backslashes as the module has them. If the escaped quote ended the
  // string in the second line, the mark after it would open a comment, the For would vanish into
  // it and "Next" would be a stray closer. In QB64 the backslash is an ordinary byte, so the
  // string ends at that quote and the colon after "b" cuts the line in two.
  const Case cases[] = {
      {"a colon and a comment mark in an escaped string", F,
       {R"(Print !"a\"b: c" : x = 1 ' n)", R"(s = !"\"/'": For i = 1 To 2)", "Next"},
       {R"(8|Print !"a\"b: c")", "8|x = 1   ' n", R"(8|s = !"\"/'")", "8|For i = 1 To 2", "8|Next"}},
      {"QB64 has no escapes", Q, {R"(Print !"a\"b: c")"}, {R"(8|Print !"a\"b)", R"(8|c")"}},
  };
  for (const Case& c : cases) Check(c);
}

// What the dialects add is there only when they are chosen.
TEST(DialectLoopTest, QuickBasicKnowsNoneOfIt) {
  // Sources much like those above, now with the results of the plain rules, so a dialect rule that
  // leaks into QuickBASIC shows here. ENDIF closes nothing, so the IF is flagged at the end. "IF a
  // AND _" and "b THEN" are two separate statements and neither opens a block. "3.1 PRINT" gives
  // line number 3 and ".1 PRINT", and "?:" is written without indentation, as a label is.
  const Case cases[] = {
      {"no FreeBASIC blocks", Dialect::Qb, {"Scope", "End Scope", "Asm", "End Asm"},
       {"8|Scope", "8|End Scope", "8|Asm", "8|End Asm"}},
      {"ENDIF is no end", Dialect::Qb, {"IF a THEN", "ENDIF"}, {"8|IF a THEN", "11|ENDIF", "M"}},
      {"no continuation", Dialect::Qb, {"IF a AND _", "b THEN", "x = 1"}, {"8|IF a AND _", "8|b THEN", "8|x = 1"}},
      {"no preprocessor blocks", Dialect::Qb, {"$IF WIN THEN", "#ifdef X"}, {"8|$IF WIN THEN", "8|#ifdef X"}},
      {"no bit fields, anonymous types or decimal labels", Dialect::Qb,
       {"TYPE T", "a : 1 AS LONG", "TYPE", "END TYPE", "3.1 PRINT", "?:"},
       {"8|TYPE T", "a:", " 1 ", "11|AS LONG", "11|TYPE", "8|END TYPE", " 3 ", "8|.1 PRINT", "?:"}},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace tavlo
