#include "format/code_comment.h"

#include <gtest/gtest.h>

#include "owned_text_forms.h"

namespace tavlo {
namespace {

struct Split {
  std::string code, comment, firstWord;
  bool operator==(const Split&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Split& s) {
  return os << "{code=[" << s.code << "] comment=[" << s.comment << "] first=[" << s.firstWord << "]}";
}

Split SplitOf(std::string_view statement) {
  Text code(statement), comment, firstWord;
  SplitCodeComment(code, comment, firstWord);
  return {code, comment, firstWord};
}

TEST(SplitCodeCommentTest, Cases) {
  struct Case {
    std::string_view in;
    Split want;
  };
  const Case cases[] = {
      {"x = 1   ' set x", {"x = 1", "' set x", "X"}},
      {"' note", {"", "' note", ""}},
      {"\t' note", {"", "' note", ""}},
      {"PRINT \"it's\"", {"PRINT \"it's\"", "", "PRINT"}},
      {"PRINT \"a\" ' say \"b\"", {"PRINT \"a\"", "' say \"b\"", "PRINT"}},
      {"REM text", {"", "REM text", ""}},
      {"rem text", {"", "rem text", ""}},
      {"IF a THEN REM x", {"IF a THEN", "REM x", "IF"}},
      {"IF a THEN ' x", {"IF a THEN", "' x", "IF"}},
      {"FOR\ti = 1 TO 9", {"FOR\ti = 1 TO 9", "", "FOR\tI"}},
      {"", {"", "", ""}},
      {" \t ", {"", "", ""}},
      {"  next ' loop  ", {"next", "' loop", "NEXT"}},
      {"x=1'c", {"x=1", "'c", "X=1"}},
      // Left to right: an odd number of quotes in the comment does not move it.
      {"PRINT \"it's\" ' a \"quote", {"PRINT \"it's\"", "' a \"quote", "PRINT"}},
      // An unclosed string runs to the end, and the blanks at its end are its own.
      {"PRINT \"a ' b", {"PRINT \"a ' b", "", "PRINT"}},
      {"A$ = \"   \t ", {"A$ = \"   \t ", "", "A$"}},
      {"PRINT \"a\" + \"b  ", {"PRINT \"a\" + \"b  ", "", "PRINT"}},
      {"PRINT \"a\"  \t", {"PRINT \"a\"", "", "PRINT"}},
      // REM only as a keyword.
      {"PREMIUM = 1", {"PREMIUM = 1", "", "PREMIUM"}},
      {"X = REMAINDER", {"X = REMAINDER", "", "X"}},
      {"x = 1 REM note", {"x = 1", "REM note", "X"}},
      {"x = 1 Rem:note", {"x = 1", "Rem:note", "X"}},
      {"REM", {"", "REM", ""}},
      // REM against the line number before it is a keyword too; against
      // anything else it is part of a name.
      {"10REM old: PRINT \"x\"", {"10", "REM old: PRINT \"x\"", "10"}},
      {"  0020rem", {"0020", "rem", "0020"}},
      {"\t7REM", {"7", "REM", "7"}},
      {"1 2REM x", {"1 2REM x", "", "1"}},
      {"A1REM x", {"A1REM x", "", "A1REM"}},
      {"1.REM x", {"1.REM x", "", "1.REM"}},
      {"10REMARK", {"10REMARK", "", "10REMARK"}},
      {"10 PRINT 5REM x", {"10 PRINT 5REM x", "", "10"}},
      // A metacommand has no comment.
      {"$EXEICON:'a.ico'", {"$EXEICON:'a.ico'", "", "$EXEICON:'A.ICO'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(SplitOf(c.in), c.want);
  }
}

}  // namespace
}  // namespace tavlo
