/*
 * Runs small modules through the dialect guess and compares each answer with the expected one,
 * nullopt standing for no sign of another dialect. The display names are checked at the end.
 */
#include "format/dialect_hint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavlo {
namespace {

TEST(DialectHintTest, TheWordsOnlyAnotherDialectHas) {
  struct Case {
    std::string module;
    std::optional<Dialect> want;
  };
  // The near misses guard the word limits: `a_b` has a word byte before its underscore, `c_` has
  // no letter after it, and `Enumerate` goes on behind ENUM. The mixed module puts its QB64 word
  // first, so FreeBASIC must win by rank, not by place.
  const Case cases[] = {
      {"", std::nullopt},
      {"FOR i = 1 TO 2\nPRINT i\nNEXT\n", std::nullopt},
      // QuickBASIC's own metacommands stand in comments.
      {"'$DYNAMIC\nREM $INCLUDE: 'x.bi'\nDIM a(10)\n", std::nullopt},
      {"x = a_b + c_\nPRINT x$\n", std::nullopt},
      {"PRINT \"_LIMIT #include Namespace\"\n", std::nullopt},
      {"x = 1 ' _RGB, /' and #include in a comment\n", std::nullopt},
      {"REM Namespace\n", std::nullopt},
      // QB64.
      {"$CONSOLE\nPRINT 1\n", Dialect::Qb64},
      {"x = 1: $NOPREFIX\n", Dialect::Qb64},
      {"_LIMIT 30\n", Dialect::Qb64},
      {"c = _RGB(1, 2, 3)\n", Dialect::Qb64},
      {"IF _KEYHIT THEN END\n", Dialect::Qb64},
      // FreeBASIC, before QB64 when both are there.
      {"#include \"fbgfx.bi\"\n", Dialect::Fb},
      {"  # Include Once \"x.bi\"\n", Dialect::Fb},
      {"NAMESPACE Shapes\n", Dialect::Fb},
      {"namespace x\n", Dialect::Fb},
      {"Enum E\nA\nEnd  Enum\n", Dialect::Fb},
      {"x = 1 /' a comment '/\n", Dialect::Fb},
      {"/' all of it\n'/\n", Dialect::Fb},
      {"_LIMIT 30\r\n#include \"x.bi\"\r\n", Dialect::Fb},
      // Words that only begin so.
      {"Namespaces = 1\nEndEnum = 2\nEND Enumerate\n#includes = 1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // All cases share one EXPECT_EQ, so the trace is what names the failing module.
    SCOPED_TRACE(c.module);
    EXPECT_EQ(DialectItLooksLike(c.module), c.want);
  }
  EXPECT_EQ(DialectTitle(Dialect::Fb), "FreeBASIC");
  EXPECT_EQ(DialectTitle(Dialect::Qb64), "QB64");
}

}  // namespace
}  // namespace tavlo
