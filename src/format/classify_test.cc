#include "format/classify.h"

#include <gtest/gtest.h>

#include "format/code_comment.h"

namespace tavlo {
namespace {

StatementKind Classify(std::string_view code) {
  StatementKind kind = StatementKind::Plain;
  ClassifyStatement(code, upper(FirstWordOf(code)), kind);
  return kind;
}

TEST(ClassifyStatementTest, KeywordTable) {
  using K = StatementKind;
  struct Case {
    std::string_view code;
    StatementKind want;
  };
  const Case cases[] = {
      {"IF a THEN", K::Open},
      {"IF a THEN b = 1", K::Plain},
      {"IF a THEN 100", K::Plain},
      {"ELSEIF a THEN", K::Middle},
      {"ELSE", K::Middle},
      {"END", K::Plain},
      {"END IF", K::Close},
      {"END SUB", K::Close},
      {"END  SELECT", K::Close},
      {"DEF FNA(X) = X * 2", K::Plain},
      {"DEF SEG = &HB800", K::Plain},
      {"DEF SEG", K::Plain},
      {"DEF FNB(X)", K::Open},
      {"END DEF", K::Close},
      {"CASE ELSE", K::Middle},
      {"SELECT CASE X", K::Open},
      {"LOOP UNTIL X", K::Close},
      {"LOOP WHILE X", K::Close},
      {"WEND", K::Close},
      {"DO WHILE X", K::Open},
      {"DO", K::Open},
      {"WHILE X", K::Open},
      {"NEXT", K::Close},
      {"NEXT j, i", K::Close},
      {"START:", K::Label},
      {"SUB Foo STATIC", K::Open},
      {"FUNCTION Bar%(x)", K::Open},
      {"TYPE Point", K::Open},
      {"END TYPE", K::Close},
      {"DECLARE SUB Foo ()", K::Plain},
      {"EXIT FOR", K::Plain},
      {"DEFINT A-Z", K::Plain},
      {"ENDIF", K::Plain},
      {"ELSEWHERE = 1", K::Plain},
      {"Loop:", K::Label},
      {"ELSE:", K::Label},
      {"IF a THEN:", K::Plain},
      // Keywords and the tests on the code in any case.
      {"for i = 1 to 3", K::Open},
      {"if a then", K::Open},
      {"If x Then", K::Open},
      {"end", K::Plain},
      {"End If", K::Close},
      {"def seg", K::Plain},
      {"def seg = 0", K::Plain},
      {"def fnb(x)", K::Open},
      // A metacommand is ordinary whatever its first word.
      {"$DYNAMIC:", K::Plain},
      {"$DYNAMIC: x = 1", K::Plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code));
    EXPECT_EQ(Classify(c.code), c.want);
  }
}

}  // namespace
}  // namespace tavlo
