/*
 * Runs codes through KeywordCaser and compares the whole output, so a letter changed outside a
 * keyword fails just as a missed keyword does. One test gives each code a new caser, another
 * passes several codes through one caser, because an open block comment or a continued DATA
 * statement carries over from call to call. A last sweep takes its inputs and expected results
 * from the dialect tables themselves, so a keyword added to a table is covered without a new row
 * here. Where no letter changes, data pointers are compared to show that the argument itself comes
 * back.
 */
#include "format/keyword_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

constexpr Dialect kQb = Dialect::Qb;
constexpr Dialect kQb64 = Dialect::Qb64;
constexpr Dialect kFb = Dialect::Fb;
constexpr KeywordCase kUpper = KeywordCase::Upper;
constexpr KeywordCase kLower = KeywordCase::Lower;
constexpr KeywordCase kMixed = KeywordCase::Mixed;

// One code and the full text expected for it. Words that must stay as they are stand in `want`
// unchanged, next to those that change.
struct Case {
  const char* name;
  Dialect dialect;
  KeywordCase keywordCase;
  std::string code;
  std::string want;
};

// Each code on a caser of its own.
TEST(KeywordCaseTest, WritesTheDialectsKeywordsInTheCaseAndNothingElse) {
  // Many rows hold a keyword that changes beside the same or a similar word that must not, so both
  // sides of a rule are pinned at once. "left$(b, 1) + left(b, 1)" in FreeBASIC changes the second
  // word alone, while QuickBASIC changes "left$" and leaves "left = 1". In "data print, goto,
  // \"x:y\", end: print" the colon inside the string does not end the items, the one after "end"
  // does, and so just the last "print" is a statement again. When a rule changes, look for its
  // counterpart row in the other dialects too.
  const Case cases[] = {
      // Statements, block words, operators and functions.
      {"statement", kQb, kUpper, "print x", "PRINT x"},
      {"lower", kQb, kLower, "PRINT X", "print X"},
      {"mixed", kQb, kMixed, "PRINT X", "Print X"},
      {"operators", kQb, kMixed, "IF a AND b MOD 2 THEN c = NOT d XOR e", "If a And b Mod 2 Then c = Not d Xor e"},
      {"functions", kQb, kUpper, "x = abs(sgn(y)) + lbound(a)", "x = ABS(SGN(y)) + LBOUND(a)"},
      {"end if as two words", kQb, kMixed, "END IF", "End If"},
      {"elseif", kQb, kMixed, "ELSEIF x THEN", "ElseIf x Then"},
      {"blanks kept", kQb, kMixed, "END   IF", "End   If"},
      // QuickBASIC's "$" functions: the "$" is part of the keyword.
      {"suffix upper", kQb, kUpper, "a$ = left$(b$, 2)", "a$ = LEFT$(b$, 2)"},
      {"suffix mixed", kQb, kMixed, "a$ = LEFT$(b$, 2) + CHR$(13)", "a$ = Left$(b$, 2) + Chr$(13)"},
      {"a name without the suffix", kQb, kUpper, "left = 1", "left = 1"},
      {"string and string$", kQb, kMixed, "DIM s AS STRING: s = STRING$(3, 65)", "Dim s As String: s = String$(3, 65)"},
      // Strings, comments and DATA items.
      {"string", kQb, kUpper, "print \"print and goto\"", "PRINT \"print and goto\""},
      {"open string", kQb, kUpper, "print \"if then", "PRINT \"if then"},
      {"comment", kQb, kUpper, "print x ' print it", "PRINT x ' print it"},
      {"rem", kQb, kUpper, "print x: rem print it", "PRINT x: rem print it"},
      {"rem against a number", kQb, kUpper, "10rem print", "10rem print"},
      {"data items", kQb, kUpper, "data print, goto, \"x:y\", end: print", "DATA print, goto, \"x:y\", end: PRINT"},
      {"data after then", kQb, kUpper, "if a then data let, if", "IF a THEN DATA let, if"},
      // The program's own names.
      {"type marks", kQb, kUpper, "print% = len& + timer! + int# + abs$", "print% = len& + timer! + int# + abs$"},
      {"file number is no mark", kQb, kUpper, "print#1, x: get #2, , r", "PRINT#1, x: GET #2, , r"},
      {"hex after an operator", kQb, kUpper, "x = y and&hff", "x = y AND&hff"},
      {"hex that spells a keyword", kQb, kUpper, "x = &hdef", "x = &hdef"},
      {"a keyword right after a number", kQb, kUpper, "if x = 3.1then data end: y = 2else", "IF x = 3.1THEN DATA end: y = 2ELSE"},
      {"an exponent is no keyword", kFb, kUpper, "x = 1e5 + 2d", "x = 1e5 + 2d"},
      {"dotted name", kQb, kUpper, "left.edge = screen.width + len(x)", "left.edge = screen.width + LEN(x)"},
      {"member", kQb64, kUpper, "p.color = p.name + len(p.print)", "p.color = p.name + LEN(p.print)"},
      {"label", kQb, kUpper, "name: print", "name: PRINT"},
      {"lone word is no label", kQb, kUpper, "cls: print", "CLS: PRINT"},
      {"goto label", kQb, kUpper, "on k goto name, 20, key", "ON k GOTO name, 20, key"},
      {"after the labels", kQb, kUpper, "if a then goto name else gosub key", "IF a THEN GOTO name ELSE GOSUB key"},
      {"field named as a keyword", kQb64, kUpper, "color as long", "color AS LONG"},
      {"dim as", kFb, kMixed, "dim as integer x", "Dim As Integer x"},
      {"line number", kQb, kUpper, "10 print: 20 end", "10 PRINT: 20 END"},
      {"another dialect's keyword", kQb, kUpper, "screenres = imagecreate + class", "screenres = imagecreate + class"},
      {"qb64 word in qb", kQb, kUpper, "x = printstring", "x = printstring"},
      // QB64.
      {"underscore words", kQb64, kMixed, "_PRINTSTRING (1, 1), _TRIM$(a$)", "_PrintString (1, 1), _Trim$(a$)"},
      {"underscore lower", kQb64, kLower, "_NEWIMAGE(640, 480, 32)", "_newimage(640, 480, 32)"},
      {"metacommand", kQb64, kLower, "$CONSOLE", "$console"},
      {"metacommand mixed", kQb64, kMixed, "$console", "$CONSOLE"},
      {"metacommand line mixed", kQb64, kMixed, "$if win then", "$IF win THEN"},
      {"metacommand with a colon", kQb64, kMixed, "$resize:on", "$RESIZE:ON"},
      {"metacommand line lower", kQb64, kLower, "$END IF", "$end if"},
      {"select everycase", kQb64, kMixed, "SELECT EVERYCASE k", "Select EveryCase k"},
      {"qb64 endif", kQb64, kMixed, "ENDIF", "EndIf"},
      {"fb word in qb64", kQb64, kUpper, "x = screenres + imagecreate", "x = screenres + imagecreate"},
      // FreeBASIC.
      {"fb mixed", kFb, kMixed, "SCREENRES 640, 480: IMG = IMAGECREATE(8, 8)", "ScreenRes 640, 480: IMG = ImageCreate(8, 8)"},
      {"fb no dollar keywords", kFb, kUpper, "a = left$(b, 1) + left(b, 1)", "a = left$(b, 1) + LEFT(b, 1)"},
      {"fb preprocessor", kFb, kMixed, "#INCLUDE ONCE \"x.bi\"", "#include Once \"x.bi\""},
      {"fb directive upper", kFb, kUpper, "#ifdef __FB_WIN32__", "#IFDEF __FB_WIN32__"},
      {"fb file number", kFb, kUpper, "print #f, x", "PRINT #f, x"},
      {"fb block comment", kFb, kUpper, "print /' print '/ x", "PRINT /' print '/ x"},
      {"fb escaped string", kFb, kUpper, "print !\"a\\\" print\" + str(1)", "PRINT !\"a\\\" print\" + STR(1)"},
      {"fb doubled quote", kFb, kUpper, "print !\"a\"\"b\\\" print\"", "PRINT !\"a\"\"b\\\" print\""},
      {"data in a field's place", kQb64, kUpper, "data as long", "data as long"},
      {"fb this member", kFb, kMixed, "this.x = cast(integer, y)", "This.x = Cast(Integer, y)"},
      {"fb access label", kFb, kUpper, "private:", "PRIVATE:"},
      {"qb word in fb", kFb, kUpper, "cvdmbf = files + cont", "cvdmbf = files + cont"},
      {"qb64 word in fb", kFb, kUpper, "_printstring = 1", "_printstring = 1"},
  };
  for (const Case& c : cases) {
    // The rows share one assertion, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    // The dialect and the case are fixed when a caser is built, and the rows mix them. A new caser
    // also starts with no comment or DATA open, so the order of the rows does not matter.
    KeywordCaser caser(c.dialect, c.keywordCase);
    // The view points either into c.code or into the caser's buffer; both are still alive here.
    EXPECT_EQ(std::string(caser.Recase(c.code)), c.want);
  }
}

TEST(KeywordCaseTest, KeepChangesNothingAndAnUnchangedCodeIsGivenBackItself) {
  // A named string, so that its address can be compared with that of the views given back.
  const std::string code = "print x";
  KeywordCaser keep(kQb, KeywordCase::Keep);
  EXPECT_FALSE(keep.active());
  // Comparing pointers rather than text matters here: a copy with equal text would pass a text
  // comparison.
  EXPECT_EQ(keep.Recase(code).data(), code.data());
  KeywordCaser lower(kQb, kLower);
  EXPECT_TRUE(lower.active());
  // This caser is active but finds "print" in lower case already, so it has no letter to change
  // and must give back its argument too.
  const std::string_view same = lower.Recase(code);
  EXPECT_EQ(same.data(), code.data());
  // Here letters do change, so the result is a view of the caser's buffer and is compared by its
  // text. It has to be read before the next call to Recase.
  const std::string_view changed = lower.Recase("PRINT x");
  EXPECT_EQ(changed, "print x");
}

// A module's codes in order: what one leaves open goes on in the next.
TEST(KeywordCaseTest, FollowsTheCodesOfAModuleInOrder) {
  // `want[i]` is the result for `codes[i]`. Both lists need the same length, since the loop below
  // runs over `codes` and indexes `want` with the same number.
  struct Sequence {
    const char* name;
    Dialect dialect;
    std::vector<std::string> codes;
    std::vector<std::string> want;
  };
  // In the nested row the first code opens two comments and closes one, so one is still open and
  // "print" stays in lower case; the "'/" of the second code closes it, and the word after that
  // changes. In the DATA row "goto, end" are still items because of the "_" before them, but that
  // code has no "_" of its own, so the third is a statement again. A "_" after PRINT leaves no
  // DATA open, and in QuickBASIC a "_" continues nothing.
  const Sequence sequences[] = {
      {"block comment over lines", kFb, {"print /' a", "print '/ print", "print"}, {"PRINT /' a", "print '/ PRINT", "PRINT"}},
      {"nested block comments", kFb, {"/' a /' b '/ print", "print '/ print"}, {"/' a /' b '/ print", "print '/ PRINT"}},
      {"data continued", kQb64, {"data print, _", "goto, end", "print"}, {"DATA print, _", "goto, end", "PRINT"}},
      {"statement continued", kQb64, {"print a; _", "b: data print"}, {"PRINT a; _", "b: DATA print"}},
      {"no continuation in qb", kQb, {"data print, _", "print"}, {"DATA print, _", "PRINT"}},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    // Built once for a sequence and kept through the inner loop: a caser made anew for each code
    // would lose the state under test.
    KeywordCaser caser(s.dialect, kUpper);
    for (std::size_t i = 0; i < s.codes.size(); ++i) {
      SCOPED_TRACE(s.codes[i]);
      EXPECT_EQ(std::string(caser.Recase(s.codes[i])), s.want[i]);
    }
  }
}

// Every keyword of every table, in any case, comes out in the case asked
// for, and in mixed case as the table spells it.
TEST(KeywordCaseTest, EveryKeywordOfEveryTableIsFound) {
  // Each table is read with casers of its own dialect, as a word may be a keyword in one dialect
  // and a plain name in another.
  for (const Dialect dialect : {kQb, kQb64, kFb}) {
    const DialectTable& table = TableOf(dialect);
    for (const std::string_view keyword : table.keywords) {
      SCOPED_TRACE(std::string(DialectName(dialect)) + " " + std::string(keyword));
      if (keyword == "Rem") continue;  // it begins a comment
      // "x = KEYWORD" keeps every keyword from a statement's start, where
      // a colon or AS after it would make a label or a field of it.
      std::string mixedCode = "x = ";
      // These two get the same four bytes in front as the mixed form, so the three codes differ in
      // the case of the keyword alone.
      std::string upperCode = "x = ";
      std::string lowerCode = "x = ";
      for (const char c : keyword) {
        mixedCode.push_back(c);
        upperCode.push_back(UpperByte(c));
        // Adding 32 turns an ASCII capital into its small letter, 'P' (80) into 'p' (112). Bytes
        // such as "$", "_" and "#" lie outside A to Z and are copied.
        lowerCode.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
      }
      KeywordCaser upper(dialect, kUpper), lowerCaser(dialect, kLower), mixed(dialect, kMixed);
      // The upper and lower casers get the keyword in the opposite case, so a keyword they miss
      // comes back unchanged and fails. The mixed caser starts from lower case and has to restore
      // the table's own spelling.
      EXPECT_EQ(std::string(upper.Recase(lowerCode)), upperCode);
      EXPECT_EQ(std::string(lowerCaser.Recase(upperCode)), lowerCode);
      EXPECT_EQ(std::string(mixed.Recase(lowerCode)), mixedCode);
      // Cuts off the four bytes of "x = " and looks the keyword up directly: a word in capitals
      // must give the table's spelling, so "LEFT$" finds "Left$".
      EXPECT_EQ(KeywordIn(table, upperCode.substr(4)), keyword);
    }
  }
}

}  // namespace
}  // namespace tavlo
