// The line loop under the QB64 and FreeBASIC rules: what lasts from one
// statement or line to the next (continuations, preprocessor branches,
// library, ASM and macro blocks, block comments), each module as a table of
// its lines and what they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_loop.h"

namespace tavlo {
namespace {

// A module of LF lines.
std::string Lf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The output in short: "8|x = 1" is 8 spaces and "x = 1", "M" the marker;
// a line with no "|" stands as it is.
std::string Want(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    const std::size_t bar = line.find('|');
    if (line == "M") {
      out += std::string(kNestingMarker);
    } else if (bar == std::string::npos || bar == 0 || bar > 3) {
      out += line;
    } else {
      out += std::string(std::stoul(line.substr(0, bar)), ' ') + line.substr(bar + 1);
    }
    out += "\n";
  }
  return out;
}

struct Case {
  std::string name;
  Dialect dialect;
  std::vector<std::string> source;
  std::vector<std::string> want;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.name + " (" + std::string(DialectName(c.dialect)) + ")");
  FormatSettings settings;
  settings.dialect = c.dialect;
  const std::string once = FormatModuleText(Lf(c.source), settings);
  EXPECT_EQ(once, Want(c.want));
  EXPECT_EQ(FormatModuleText(once, settings), once);  // a second run changes nothing
}

const Dialect Q = Dialect::Qb64;
const Dialect F = Dialect::Fb;

TEST(DialectLoopTest, Continuations) {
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
      {"a stray closer ended by an empty piece", F, {"Next _: : ", "x = 1"}, {"5|Next _", "7|", "M", ":", "8|x = 1"}},
      {"a line number before the first piece", Q, {"10 PRINT a; _", "b"}, {" 10 ", "8|PRINT a; _", "11|b"}},
      {"a piece that looks like a number", Q, {"DATA 1, _", "20, 30"}, {"8|DATA 1, _", "11|20, 30"}},
      {"a directive continued is one statement", F,
       {"#define Z(a) _", "  a + _", "  b: c", "x = 1"}, {"8|#define Z(a) _", "11|a + _", "11|b: c", "8|x = 1"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(DialectLoopTest, PreprocessorBranches) {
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
  };
  for (const Case& c : cases) Check(c);
}

TEST(DialectLoopTest, LibraryAsmAndMacroBlocks) {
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

TEST(DialectLoopTest, FreeBasicBlocksAndTraps) {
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

TEST(DialectLoopTest, BlockComments) {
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
      {"QB64 has no block comments", Q, {"x = a /' b", "FOR i = 1 TO 2 '/", "NEXT"},
       {"8|x = a / ' b", "8|FOR i = 1 TO 2" + std::string(10, ' ') + "'/", "8|NEXT"}},
  };
  for (const Case& c : cases) Check(c);
}

// A FreeBASIC string opened by "!" holds escapes: an escaped quote ends
// neither the string nor its statement, and a block comment's mark in it
// opens none.
TEST(DialectLoopTest, EscapedStrings) {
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
  const Case cases[] = {
      {"no FreeBASIC blocks", Dialect::Qb, {"Scope", "End Scope", "Asm", "End Asm"},
       {"8|Scope", "8|End Scope", "8|Asm", "8|End Asm"}},
      {"ENDIF is no end", Dialect::Qb, {"IF a THEN", "ENDIF"}, {"8|IF a THEN", "11|ENDIF", "M"}},
      {"no continuation", Dialect::Qb, {"IF a AND _", "b THEN", "x = 1"}, {"8|IF a AND _", "8|b THEN", "8|x = 1"}},
      {"no preprocessor blocks", Dialect::Qb, {"$IF WIN THEN", "#ifdef X"}, {"8|$IF WIN THEN", "8|#ifdef X"}},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace tavlo
