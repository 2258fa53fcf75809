#include "format/classify.h"

#include <gtest/gtest.h>

#include <string>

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
      // A statement that stands alone keeps its kind with its colon.
      {"Loop:", K::Close},
      {"ELSE:", K::Middle},
      {"DO:", K::Open},
      {"PRINT:", K::Plain},
      {"Again:", K::Label},
      {"Done.1:", K::Label},
      // The keyword is the leading word, whatever byte ends it.
      {"WHILE(NOT EOF(1))", K::Open},
      {"If( x ) Then", K::Open},
      {"FOR\ti = 1 TO 9", K::Open},
      {"END$ = \"\"", K::Plain},
      {"NEXT% = 1", K::Plain},
      {"FOR.I = 1", K::Plain},
      {"DEF\tSEG", K::Plain},
      {"type(0, 3, 12)", K::Plain},
      {"TYPE", K::Plain},
      {"TYPE\tPoint", K::Open},
      // END closes only before a block's word.
      {"END 1", K::Plain},
      {"END IF:", K::Close},
      {"END\tIF", K::Close},
      {"END FUNCTION", K::Close},
      {"END DEF", K::Close},
      {"END SELECT ' x", K::Close},
      {"END IFS", K::Plain},
      {"END WHILE", K::Plain},
      {"END:", K::Plain},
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
    if (c.want == K::Open || c.want == K::Close) {
      EXPECT_TRUE(MayMoveLevel(KeywordOf(c.code)));
    }
  }
  for (const std::string_view word : {"ELSE", "CASE", "ELSEIF", "PRINT", "x", "ENDIF", "FORMAT", "DOS", "ENDING"}) {
    EXPECT_FALSE(MayMoveLevel(word)) << word;
  }
}

// A keyword is found in any mix of cases, and a word with any other byte in
// any of its places is not that keyword.
TEST(ClassifyStatementTest, KeywordsInEveryCaseAndNoOtherByte) {
  struct Keyword {
    std::string_view word;
    StatementKind kind;  // as the first word of "<word> x"
  };
  using K = StatementKind;
  const Keyword keywords[] = {{"DO", K::Open},     {"IF", K::Plain},    {"DEF", K::Open},     {"END", K::Close},
                              {"FOR", K::Open},    {"SUB", K::Open},    {"ELSE", K::Middle},  {"CASE", K::Middle},
                              {"TYPE", K::Open},   {"NEXT", K::Close},  {"LOOP", K::Close},   {"WEND", K::Close},
                              {"WHILE", K::Open},  {"ELSEIF", K::Middle}, {"SELECT", K::Open}, {"FUNCTION", K::Open}};
  auto kindOf = [](const std::string& word) {
    // END closes before a block's word only.
    const std::string code = word + (EqualsUpper(word, "END") ? " IF" : " x");
    StatementKind kind = StatementKind::Plain;
    ClassifyStatement(code, word, kind);
    return kind;
  };
  for (const Keyword& keyword : keywords) {
    const std::size_t n = keyword.word.size();
    for (unsigned cases = 0; cases < (1u << n); ++cases) {
      std::string word(keyword.word);
      for (std::size_t i = 0; i < n; ++i) {
        if ((cases >> i) & 1u) word[i] = static_cast<char>(word[i] + ('a' - 'A'));
      }
      ASSERT_EQ(kindOf(word), keyword.kind) << word;
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string word(keyword.word);
        const char c = static_cast<char>(byte);
        if (c == word[i] || c == word[i] + ('a' - 'A') || c == ' ' || c == ':') continue;
        // A byte that ends a word leaves a shorter one, and a type mark a
        // variable; only bytes that continue a name, and type marks, are
        // tried here.
        const bool continuesName = IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '.';
        const bool typeMark = c == '$' || c == '%' || c == '&' || c == '!' || c == '#';
        if (!continuesName && !typeMark) continue;
        word[i] = c;
        ASSERT_EQ(kindOf(word), K::Plain) << keyword.word << " with byte " << byte << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
