// The line loop with a keyword case: each module as a table of its lines
// and what they give, through FormatModuleText and the guarded run, which
// must give the same bytes and find no fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "layout_lines.h"
#include "platform/in_memory.h"

namespace tavlo {
namespace {

// Runs small modules through the formatter with a keyword case set and compares the bytes that
// come out. A row names a dialect, a case, the source lines and the lines wanted, whose number
// before the bar grows by 3 for each block open around the line. The two lists may differ in
// length, since a statement after a colon gets a line of its own. Many rows pin words that must
// keep their letters: names, members, DATA items, strings and comments.
struct Case {
  std::string name;
  Dialect dialect;
  KeywordCase keywordCase;
  std::vector<std::string> source;
  std::vector<std::string> want;
};

// The checks are EXPECTs, so a mismatch in one row stops neither the checks after it nor the rows
// after it; the trace tells which row failed.
void Check(const Case& c) {
  SCOPED_TRACE(c.name + " (" + std::string(DialectName(c.dialect)) + ")");
  FormatSettings settings;
  settings.dialect = c.dialect;
  settings.keywordCase = c.keywordCase;
  const std::string source = Lf(c.source);
  const std::string once = FormatModuleText(source, settings);
  EXPECT_EQ(once, Want(c.want));
  // The second run reads other lines than the first: "cls: print" was cut in two, so each keyword
  // must now be found at the start of its own line.
  EXPECT_EQ(FormatModuleText(once, settings), once);  // a second run changes nothing
  const GuardedText guarded = FormatGuardedText(source, settings);
  // The guard finds the keyword letters from the source by itself, so a 0 here means that it
  // agrees with each change of case the caser made.
  EXPECT_EQ(guarded.faultLine, 0u);
  EXPECT_EQ(guarded.text, once);
}

constexpr KeywordCase U = KeywordCase::Upper;
constexpr KeywordCase L = KeywordCase::Lower;
// Mixed is a spelling for each word, not a capital in front: ELSEIF gives ElseIf and _NEWIMAGE
// gives _NewImage, yet #INCLUDE gives #include.
constexpr KeywordCase M = KeywordCase::Mixed;
constexpr Dialect QB = Dialect::Qb;
constexpr Dialect Q64 = Dialect::Qb64;
constexpr Dialect FB = Dialect::Fb;

TEST(KeywordCaseLoopTest, QuickBasic) {
  const Case cases[] = {
      {"blocks and operators", QB, M,
       {"FOR I = 1 TO 10 STEP 2", "IF I MOD 3 = 0 AND NOT Q THEN", "PRINT I", "ELSEIF I > 5 THEN", "EXIT FOR",
        "END IF", "NEXT I"},
       {"8|For I = 1 To 10 Step 2", "11|If I Mod 3 = 0 And Not Q Then", "14|Print I", "11|ElseIf I > 5 Then",
        "14|Exit For", "11|End If", "8|Next I"}},
      {"statements cut at colons", QB, U, {"cls: print \"cls: print\": x = len(a$) ' print"},
       {"8|CLS", "8|PRINT \"cls: print\"", "8|x = LEN(a$)             ' print"}},
      {"suffixes", QB, L, {"A$ = LEFT$(B$, 2) + MID$(B$, 3) + RIGHT$(C$, 1)"},
       {"8|A$ = left$(B$, 2) + mid$(B$, 3) + right$(C$, 1)"}},
      {"data items", QB, U, {"data print, goto, \"if\": read a$"}, {"8|DATA print, goto, \"if\"", "8|READ a$"}},
      {"rem", QB, U, {"rem print this", "x = 1 rem print"}, {"rem print this", "8|x = 1   rem print"}},
      {"sigils and members", QB, U, {"print% = len& + p.name + screen.x"}, {"8|print% = len& + p.name + screen.x"}},
      {"labels", QB, U, {"name: print", "goto name"}, {"name:", "8|PRINT", "8|GOTO name"}},
      {"line numbers", QB, U, {"10 print: goto 10"}, {" 10 ", "8|PRINT", "8|GOTO 10"}},
      {"names of other dialects", QB, U, {"screenres = imagecreate + _printstring"},
       {"8|screenres = imagecreate + _printstring"}},
      {"sub and its end", QB, M, {"sub draw.box (x)", "print x", "end sub"},
       {"8|Sub draw.box (x)", "11|Print x", "8|End Sub"}},
      {"lines kept as they stand", QB, U, {"' tavlo: off", "print x", "' tavlo: on", "print x"},
       {"' tavlo: off", "print x", "' tavlo: on", "8|PRINT x"}},
  };
  for (const Case& c : cases) Check(c);
}

// A DATA statement continued with "_" takes its items along, so "goto" on the next line stays as
// written, while "print" after it is a keyword again.
TEST(KeywordCaseLoopTest, Qb64) {
  const Case cases[] = {
      {"underscore words", Q64, M, {"_PRINTSTRING (1, 1), _TRIM$(A$)", "H& = _NEWIMAGE(8, 8, 32)"},
       {"8|_PrintString (1, 1), _Trim$(A$)", "8|H& = _NewImage(8, 8, 32)"}},
      {"endif", Q64, M, {"IF A THEN", "B = 1", "ENDIF"}, {"8|If A Then", "11|B = 1", "8|EndIf"}},
      {"data continued", Q64, U, {"data print, _", "goto", "print"}, {"8|DATA print, _", "11|goto", "8|PRINT"}},
      {"a field named as a keyword", Q64, U, {"type t", "color as long", "end type"},
       {"8|TYPE t", "11|color AS LONG", "8|END TYPE"}},
      {"fb names in qb64", Q64, U, {"screenres = 1"}, {"8|screenres = 1"}},
  };
  for (const Case& c : cases) Check(c);
}

// An open block comment carries over the line end: in "print '/ print" the first word is still
// inside it and the second is code. In the escaped string \" closes nothing, so its "print" is
// text.
TEST(KeywordCaseLoopTest, FreeBasic) {
  const Case cases[] = {
      {"mixed spellings", FB, M, {"SCREENRES 640, 480", "DIM AS ANY PTR IMG = IMAGECREATE(8, 8)"},
       {"8|ScreenRes 640, 480", "8|Dim As Any Ptr IMG = ImageCreate(8, 8)"}},
      {"preprocessor", FB, M, {"#INCLUDE \"fbgfx.bi\"", "#IFDEF X", "PRINT", "#ENDIF"},
       {"8|#include \"fbgfx.bi\"", "8|#ifdef X", "11|Print", "8|#endif"}},
      {"block comments over lines", FB, U, {"print /' print", "print '/ print"},
       {"8|PRINT /' print", "8|print '/ PRINT"}},
      {"data after a block comment", FB, U, {"/' c '/ data print"}, {"8|/' c '/ DATA print"}},
      {"escaped string", FB, U, {"print !\"a\\\" print\""}, {"8|PRINT !\"a\\\" print\""}},
      {"asm keeps the machine's words", FB, U, {"asm", "and eax, 1", "end asm"}, {"8|ASM", "11|and eax, 1", "8|END ASM"}},
      {"qb words in fb", FB, U, {"files = cont + cvdmbf"}, {"8|files = cont + cvdmbf"}},
      {"the dollar forms are names", FB, U, {"a = left$"}, {"8|a = left$"}},
  };
  for (const Case& c : cases) Check(c);
}

// Without a keyword case, the same lines stay as they were written.
TEST(KeywordCaseLoopTest, KeepWritesTheKeywordsAsTheyStand) {
  FormatSettings settings;
  const std::string source = Lf({"Print X: if a Then b", "eNd"});
  // The layout still applies: the colon cuts the line, and the IF with its statement after THEN
  // opens no block, so "eNd" stays at 8.
  EXPECT_EQ(FormatModuleText(source, settings), Want({"8|Print X", "8|if a Then b", "8|eNd"}));
}

}  // namespace
}  // namespace tavlo
