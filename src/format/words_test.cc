#include "format/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owned_text_forms.h"
#include "statement_cuts.h"

namespace tavlo {
namespace {

std::vector<std::string> Split(std::string_view line) {
  std::vector<std::string_view> table;
  SplitStatements(line, ":", table);
  return {table.begin(), table.end()};
}

using Statements = std::vector<std::string>;

TEST(NextWordTest, PlainWordsEndAtEveryDelimiter) {
  Text text = "  A, B";
  Text word;
  NextWord(text, " ,", word, WordRules::PlainWords);
  EXPECT_EQ(word, "A");
  EXPECT_EQ(text, "B");
  NextWord(text, " ,", word, WordRules::PlainWords);
  EXPECT_EQ(word, "B");
  EXPECT_EQ(text, "");
  NextWord(text, " ,", word, WordRules::PlainWords);
  EXPECT_EQ(word, "");

  text = " , ,";
  NextWord(text, " ,", word, WordRules::PlainWords);
  EXPECT_EQ(word, "");
  EXPECT_EQ(text, "");

  // Quotes, REM and THEN mean nothing on the command line.
  text = "PREMIUM 4 2";
  NextWord(text, " ,", word, WordRules::PlainWords);
  EXPECT_EQ(word, "PREMIUM");
  EXPECT_EQ(text, "4 2");
  text = "A\"B C";
  NextWord(text, " ,", word, WordRules::PlainWords);
  EXPECT_EQ(word, "A\"B");
}

TEST(SplitStatementsTest, CutsAtColonsOutsideStringsCommentsAndAfterThen) {
  struct Case {
    std::string_view line;
    Statements want;
  };
  const Case cases[] = {
      {"a = 1: b = 2", {"a = 1", " b = 2"}},
      {"PRINT \"a:b\": c", {"PRINT \"a:b\"", " c"}},
      {"IF x THEN a = 1: b = 2", {"IF x THEN a = 1: b = 2"}},
      {"PRINT \"THEN\": x = 1", {"PRINT \"THEN\": x = 1"}},
      {"If a Then b = 1: Exit Sub", {"If a Then b = 1: Exit Sub"}},
      {"REM a: b", {"REM a: b"}},
      {"rem x = 1: y = 2", {"rem x = 1: y = 2"}},
      {"x = 1: REM", {"x = 1", " REM"}},
      {"REM---: x", {"REM---: x"}},
      {"a::b", {"a", "b"}},
      {":a", {"a"}},
      {":", {""}},
      {"", {""}},
      {"   ", {"   "}},
      {"Start:   ", {"Start", "   "}},
      // A double quote opens a string up to the next one, and a comment
      // runs to the end of the line.
      {"PRINT \"Don't: stop\": x = 1", {"PRINT \"Don't: stop\"", " x = 1"}},
      {"x = 0 ' don't reset: keep", {"x = 0 ' don't reset: keep"}},
      {"PRINT \"a: b", {"PRINT \"a: b"}},
      // REM is a keyword only, not part of a name.
      {"PREMIUM = 1: X = 2", {"PREMIUM = 1", " X = 2"}},
      {"REMAINDER = 1: X = 2", {"REMAINDER = 1", " X = 2"}},
      {"A.REM = 1: X = 2", {"A.REM = 1", " X = 2"}},
      {"X = 1:REM: y", {"X = 1", "REM: y"}},
      // A line number written against its REM: the REM is still a keyword.
      {"10REM old: PRINT \"x\"", {"10REM old: PRINT \"x\""}},
      {"20REM: CLS", {"20REM: CLS"}},
      {" \t 030rem a: b", {" \t 030rem a: b"}},
      {"x = 1: 40REM a: b", {"x = 1", " 40REM a: b"}},
      {"::50REM a: b", {"50REM a: b"}},
      // Not when anything but digits stands before it, or a name byte after it.
      {"1 2REM a: b", {"1 2REM a", " b"}},
      {"X1REM a: b", {"X1REM a", " b"}},
      {"1.5REM a: b", {"1.5REM a", " b"}},
      {"x 10REM a: b", {"x 10REM a", " b"}},
      {"10REMARK: b", {"10REMARK", " b"}},
      {"10REM_X: b", {"10REM_X", " b"}},
      {"PRINT \"10REM\": b", {"PRINT \"10REM\"", " b"}},
      // Metacommands run to the end of their line.
      {"$RESIZE:SMOOTH", {"$RESIZE:SMOOTH"}},
      {"  $EXEICON:'a.ico': x", {"  $EXEICON:'a.ico': x"}},
      {"x = 1: $DYNAMIC: y", {"x = 1", " $DYNAMIC: y"}},
      {"x$ = \"$\": y", {"x$ = \"$\"", " y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(Split(c.line), c.want);
  }
}

// FreeBASIC's strings with escapes: "!" before the quote, after no byte of a
// name. Each statement as "text|comment".
TEST(SplitStatementsTest, EscapedStringsHoldTheirQuotes) {
  struct Case {
    std::string_view line;
    Statements escapes;  // read with StringRules::Escapes
    Statements plain;    // and as plain strings
  };
  const Case cases[] = {
      {R"(Print !"a\"b: c" : x = 1 ' n)", {R"(Print !"a\"b: c" |)", R"( x = 1 ' n|' n)"},
       {R"(Print !"a\"b|)", R"( c" : x = 1 ' n|)"}},
      // The backslashes before a quote, counted: an even run escapes none.
      {R"(s = !"\\": t = 1)", {R"(s = !"\\"|)", " t = 1|"}, {R"(s = !"\\"|)", " t = 1|"}},
      {R"(s = !"\\\": t" ' c)", {R"(s = !"\\\": t" ' c|' c)"}, {R"(s = !"\\\"|)", R"( t" ' c|)"}},
      // A doubled quote stays in the string, and so does what follows it.
      {R"(u = !"q""\"r: s" ' c)", {R"(u = !"q""\"r: s" ' c|' c)"}, {R"(u = !"q""\"r|)", R"( s" ' c|)"}},
      {R"(u = !"""": v)", {R"(u = !""""|)", " v|"}, {R"(u = !""""|)", " v|"}},
      // After a name the "!" is a type mark, and a plain string follows.
      {R"(Print x!"a\": y)", {R"(Print x!"a\"|)", " y|"}, {R"(Print x!"a\"|)", " y|"}},
      {R"(Print 1!"a\": y)", {R"(Print 1!"a\"|)", " y|"}, {R"(Print 1!"a\"|)", " y|"}},
      {R"(!"\": y)", {R"(!"\": y|)"}, {R"(!"\"|)", " y|"}},
      // A plain string holds no escapes, and an apostrophe in a string is
      // no comment.
      {R"(s = "\": t = !"'\"'": u)", {R"(s = "\"|)", R"( t = !"'\"'"|)", " u|"},
       {R"(s = "\"|)", R"( t = !"'\"'": u|'": u)"}},
  };
  auto split = [](std::string_view line, StringRules rules) {
    std::vector<StatementParts> table;
    SplitStatementsAtColons(line, table, rules);
    Statements got;
    for (const StatementParts& statement : table) {
      got.push_back(std::string(statement.text) + "|" + std::string(statement.parts.comment));
    }
    return got;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(split(c.line, StringRules::Escapes), c.escapes);
    EXPECT_EQ(split(c.line, StringRules::Plain), c.plain);
  }
}

TEST(SplitStatementsTest, KeepsEveryStatementOfALongLine) {
  std::string line;
  for (int i = 0; i < 500; ++i) line += "x" + std::to_string(i) + ":";
  Statements got = Split(line);
  ASSERT_EQ(got.size(), 500u);
  EXPECT_EQ(got.front(), "x0");
  EXPECT_EQ(got.back(), "x499");
}

TEST(TrimTest, TrimsOnlyTheSetBytes) {
  EXPECT_EQ(TrimLeading(" \t \t", " \t"), "");
  EXPECT_EQ(TrimTrailing("ab  ", " \t"), "ab");
  EXPECT_EQ(TrimLeading("\t a b ", " \t"), "a b ");
  EXPECT_EQ(TrimTrailing(" a b\t", " \t"), " a b");
  EXPECT_EQ(TrimLeading("", " \t"), "");
}

}  // namespace
}  // namespace tavlo
