/*
 * Tests the reading of block comments at two levels. The ReadStatement tests pass a Recorder as
 * the reader of one line and compare the events it hears, the depth it is left with and the places
 * where the statement and its comment were found. The BlockComments tests feed whole lines to one
 * object, whose open depth carries from one Read to the next, so the order of the lines is part of
 * a case. ClassView, Holds and Unmask then work on what the last Read left, and laid-out pieces
 * must be unmasked in the order they had in the line.
 */
#include "format/block_comments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/statement_lexer.h"

namespace tavlo {
namespace {

// Hears the block comments ReadStatement reads: "o6:1" for "/'" at 6
// opening the first, "c11:0" for "'/" at 11 closing the last.
struct Recorder {
  static constexpr bool kRead = true;
  // Nothing here changes the count: ReadStatement does, before it calls Opened or Closed, so an
  // event notes the depth after the change. A test sets it beforehand to start a line inside a
  // comment.
  int depth = 0;
  std::string events;
  void Opened(std::size_t at) { Note('o', at); }
  void Closed(std::size_t at) { Note('c', at); }
  void Note(char what, std::size_t at) {
    if (!events.empty()) events += ' ';
    // The char is joined to a string first, so it is added as a letter and not as a number.
    events += what + std::to_string(at) + ':' + std::to_string(depth);
  }
};

TEST(ReadStatementTest, BlockCommentEvents) {
  constexpr std::size_t kNone = std::string_view::npos;
  struct Case {
    std::string_view name;
    int depthBefore;
    std::string_view line;
    std::string_view events;
    int depthAfter;
    std::size_t end;      // where the colon ends the statement, or the line's length
    std::size_t comment;  // where its comment begins
  };
  // Positions count from 0. In the first case the colon at 10 lies inside the comment and is
  // passed over, so the statement ends at the colon at 17. The cases with "/'/" check that a byte
  // is used once: the apostrophe at 1 belongs to the opening, so the slash at 2 cannot close with
  // it.
  const Case cases[] = {
      {"one in code, then a colon", 0, "x = 1 /' a: b '/ : y", "o6:1 c14:0", 0, 17, kNone},
      {"nested", 0, "/' a /' b '/ c '/ x: y", "o0:1 o5:2 c10:1 c15:0", 0, 19, kNone},
      {"opened and left open", 0, "x /' a: b", "o2:1", 1, 9, kNone},
      {"a line inside one", 1, "still: inside \"", "", 1, 15, kNone},
      {"closed on the next line", 1, "a: b '/ : c", "c5:0", 0, 8, kNone},
      {"closed twice on the next line", 2, "'/ a '/: c", "c0:1 c5:0", 0, 7, kNone},
      {"in a string", 0, "s = \"/'\" ' c", "", 0, 12, 9},
      {"in a string with an escaped quote", 0, "s = !\"\\\"/'\": t", "", 0, 11, kNone},
      {"in a string with a doubled quote", 0, "s = !\"a\"\"/'\": t", "", 0, 12, kNone},
      {"after a string whose backslashes are even", 0, "s = !\"a\\\\\"/' c", "o10:1", 1, 14, kNone},
      {"after a plain string, where a backslash escapes nothing", 0, "s = \"\\\"/'", "o7:1", 1, 9, kNone},
      {"after a type mark, where the string is plain", 0, "s = x!\"\\\"/'", "o9:1", 1, 11, kNone},
      {"after REM", 0, "x REM /' c", "", 0, 10, 2},
      {"after REM against a line number", 0, "10REM /' c", "", 0, 10, 2},
      {"after an apostrophe", 0, "x ' /' c", "", 0, 8, 2},
      {"'/ with none open", 0, "'/ x", "", 0, 4, 0},
      {"'/' closes, and the apostrophe after starts a comment", 1, "'/' x", "c0:0", 0, 5, 2},
      {"/'/ opens and does not close", 0, "/'/ x", "o0:1", 1, 5, kNone},
      {"/'/ nests inside one", 1, "/'/ x", "o0:2", 2, 5, kNone},
      {"'/'/ closes two", 2, "'/'/ x: y", "c0:1 c2:0", 0, 6, kNone},
      {"THEN inside one keeps no colon", 0, "x /' Then '/: y", "o2:1 c10:0", 0, 12, kNone},
      {"THEN after one does", 0, "If a /' b '/ Then c: d", "o5:1 c10:0", 0, 22, kNone},
      {"REM and quotes inside one", 0, "x /' REM \" ' '/ ' c", "o2:1 c13:0", 0, 19, 16},
      {"a metacommand is read too", 0, "$x /' a", "o3:1", 1, 7, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.depth = c.depthBefore;
    // The reader is handed over by reference and keeps the depth, which is why it is checked after
    // the call along with the reach.
    const StatementReach reach = ReadStatement<StringRules::Escapes>(c.line, 0, LeadingBlanks(c.line, 0),
                                                                     ColonCandidates(), IsColon(), recorder);
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_EQ(recorder.depth, c.depthAfter);
    EXPECT_EQ(reach.end, c.end);
    EXPECT_EQ(reach.comment, c.comment);
  }
}

// Without a reader "/'" has no meaning of its own: the slash at 2 stays code and the apostrophe at
// 3 starts the comment. A metacommand then runs to the end of its line, 8 here, past both its
// colon and its apostrophe.
TEST(ReadStatementTest, WithoutABlockCommentReaderTheApostropheStartsAComment) {
  const StatementReach reach = ReadStatement<StringRules::Escapes>("x /' a: b", 0, ColonCandidates(), IsColon());
  EXPECT_EQ(reach.comment, 3u);
  const StatementReach meta = ReadStatement<StringRules::Escapes>("$x: /' a", 0, ColonCandidates(), IsColon());
  EXPECT_EQ(meta.end, 8u);
  EXPECT_EQ(meta.comment, std::string_view::npos);
}

using Reading = BlockComments::Reading;

// The reading of each line in turn, "|" and the line as it is cut, the
// mask byte shown as "~".
std::vector<std::string> ReadingsOf(const std::vector<std::string_view>& lines, bool whole = false) {
  // One object reads all the lines, so a comment left open by one is still open for the next.
  BlockComments comments;
  std::vector<std::string> got;
  for (const std::string_view line : lines) {
    const Reading reading = comments.Read(line, whole);
    // The masked text belongs to a Masked reading only; for the others the line itself is what
    // gets cut or written.
    std::string text(reading == Reading::Masked ? comments.text() : line);
    for (char& c : text) {
      // Asking Holds about one byte at a time finds the mask without the test knowing which
      // control byte was chosen.
      if (reading == Reading::Masked && comments.Holds(std::string_view(&c, 1))) c = '~';
    }
    got.push_back((reading == Reading::Plain ? "P|" : reading == Reading::Masked ? "M|" : "V|") + text);
  }
  return got;
}

TEST(BlockCommentsTest, Readings) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> lines;
    std::vector<std::string> want;
    bool whole = false;
  };
  // REM against a line number counts only at a statement's start, so "10REM /' c" shows where the
  // cut fell. After a colon that cuts, REM hides the "/'" and the next line is Plain; where the
  // colon does not cut, the "/'" opens and the next line starts inside a comment.
  const Case cases[] = {
      {"no comment", {"x = 1: y = \"/'\""}, {"P|x = 1: y = \"/'\""}},
      {"blanks stay, the rest is masked", {"x = 1 /' c: d '/ : y"}, {"M|x = 1 ~~ ~~ ~ ~~ : y"}},
      {"across lines",
       {"Sub F /' a", "  b: c  ", "d '/ x = 1", "y"},
       {"M|Sub F ~~ ~", "V|  b: c  ", "M|~ ~~ x = 1", "P|y"}},
      {"nested across lines", {"/' a /' b '/", "c '/", "d"}, {"M|~~ ~ ~~ ~ ~~", "V|c '/", "P|d"}},
      {"a line of comment and blanks after it", {"/' a", "'/   "}, {"M|~~ ~", "V|'/   "}},
      {"a line of comment and code after it", {"/' a", "'/ b"}, {"M|~~ ~", "M|~~ b"}},
      {"REM after a colon is read from the statement's start", {"x: 10REM /' c", "d"}, {"P|x: 10REM /' c", "P|d"}},
      {"a # statement has no colon", {"#define X: 10REM /' c", "d '/"}, {"M|#define X: 10REM ~~ ~", "V|d '/"}},
      {"nor a line after THEN", {"If a Then b: 10REM /' c", "'/"}, {"M|If a Then b: 10REM ~~ ~", "V|'/"}},
      {"nor a # statement after a comment that began above",
       {"/' a", "'/ #define X: 10REM /' c", "d"},
       {"M|~~ ~", "M|~~ #define X: 10REM ~~ ~", "V|d"}},
      {"but another statement after it has",
       {"/' a", "'/ y: 10REM /' c", "d"},
       {"M|~~ ~", "M|~~ y: 10REM /' c", "P|d"}},
      {"a line that is one statement", {"mov eax: 10REM /' c", "'/"}, {"M|mov eax: 10REM ~~ ~", "V|'/"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadingsOf(c.lines, c.whole), c.want);
  }
}

TEST(BlockCommentsTest, TheMaskIsAControlByteTheLineDoesNotHold) {
  BlockComments comments;
  // Byte 1 is in the line, so the next candidate, 2, becomes the mask; the 1 outside the comment
  // stays as it is.
  ASSERT_EQ(comments.Read("x \x01 /' a", false), Reading::Masked);
  EXPECT_EQ(comments.text(), "x \x01 \x02\x02 \x02");
  std::string all = "/'";
  for (int c = 1; c < 32; ++c) all += static_cast<char>(c);
  // A fresh object is needed: the first still has its comment open, and would call a line of
  // nothing but comment text Verbatim even with a mask byte free.
  BlockComments full;
  EXPECT_EQ(full.Read(all, false), Reading::Verbatim);
}

TEST(BlockCommentsTest, TheLaidOutLinesGetTheMaskedBytesBackInOrder) {
  BlockComments comments;
  ASSERT_EQ(comments.Read("x /' a '/: y /' bc '/", false), Reading::Masked);
  // Index 2 is the slash that opens the first comment, so it holds the mask byte.
  const std::string m(1, comments.text()[2]);
  EXPECT_EQ(comments.ClassView("x " + m + m + " " + m + " " + m + m), "x");
  EXPECT_EQ(comments.ClassView(m + m + " For i = 1 To 2"), "For i = 1 To 2");
  Text first("x " + m + m + " " + m + " " + m + m);
  Text second("   y " + m + m + " " + m + m + " " + m + m + " " + m);  // one mask byte too many
  ASSERT_TRUE(comments.Holds(first));
  // The line has 11 masked bytes, given out from one running position: the first piece takes 5,
  // the second the other 6, and its seventh mask byte finds none left. Swapping the two calls
  // would give each piece the wrong bytes.
  comments.Unmask(first);
  comments.Unmask(second);
  EXPECT_EQ(first, "x /' a '/");
  EXPECT_EQ(second, "   y /' bc '/ " + m);
  // The next line starts the bytes afresh.
  ASSERT_EQ(comments.Read("/' d '/", false), Reading::Masked);
  // The mask taken from the earlier line still fits, since neither line holds a control byte and
  // both therefore get the first candidate.
  Text again(std::string(2, m[0]) + " " + m + " " + m + m);
  comments.Unmask(again);
  EXPECT_EQ(again, "/' d '/");
  // A Plain reading also ends the masking, so Holds no longer finds the old mask byte in any text.
  EXPECT_EQ(comments.Read("z", false), Reading::Plain);
  EXPECT_FALSE(comments.Holds(m));
}

}  // namespace
}  // namespace tavlo
