#include "format/dialect_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "text/text.h"

namespace tavlo {
namespace {

constexpr Dialect kDialects[] = {Dialect::Qb, Dialect::Qb64, Dialect::Fb};

// The word with the letters whose bit of `cases` is set in lower case.
std::string InCases(std::string_view word, unsigned cases) {
  std::string out(word);
  for (std::size_t i = 0; i < out.size() && i < 32; ++i) {
    if ((cases >> i) & 1u) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

TEST(DialectTableTest, KeywordListsAreSortedByTheirUpperCaseAndWithoutDuplicates) {
  for (const Dialect dialect : kDialects) {
    SCOPED_TRACE(std::string(DialectName(dialect)));
    const DialectTable& table = TableOf(dialect);
    EXPECT_EQ(table.dialect, dialect);
    ASSERT_FALSE(table.keywords.empty());
    for (std::size_t i = 0; i < table.keywords.size(); ++i) {
      const std::string_view word = table.keywords[i];
      SCOPED_TRACE(std::string(word));
      EXPECT_FALSE(word.empty());
      EXPECT_EQ(word.find_first_of(" \t"), std::string_view::npos);
      // Strictly ascending by the upper case: sorted, and no word twice in
      // any case.
      if (i > 0) {
        EXPECT_LT(upper(table.keywords[i - 1]), upper(word));
      }
    }
  }
}

// Every word of a dialect's blocks is one of its keywords, so that a list
// printed from the keywords leaves out none of them.
TEST(DialectTableTest, EveryBlockWordIsAKeyword) {
  for (const Dialect dialect : kDialects) {
    const DialectTable& table = TableOf(dialect);
    for (const BlockWord& row : table.words) {
      // QuickBASIC's statements that stand alone are kept in every
      // dialect; only the words that move the nesting must be its own.
      if (row.kind == KeywordClass::None && dialect == Dialect::Fb) continue;
      SCOPED_TRACE(std::string(DialectName(dialect)) + " " + std::string(row.word));
      EXPECT_EQ(upper(KeywordIn(table, row.word)), row.word);
      if (!row.opener.empty()) {
        EXPECT_EQ(upper(KeywordIn(table, row.opener)), row.opener);
      }
    }
  }
}

TEST(DialectTableTest, RowsAreUpperCaseAndEachWordHasOne) {
  for (const Dialect dialect : kDialects) {
    const DialectTable& table = TableOf(dialect);
    for (std::size_t i = 0; i < table.words.size(); ++i) {
      const BlockWord& row = table.words[i];
      SCOPED_TRACE(std::string(DialectName(dialect)) + " " + std::string(row.word));
      EXPECT_EQ(upper(row.word), row.word);
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(table.words[j].word, row.word);
      // A closer names the block it ends, and only a closer does.
      EXPECT_EQ(row.kind == KeywordClass::Closes, !row.opener.empty());
      if (row.body == BlockBody::Library) {
        EXPECT_EQ(row.kind, KeywordClass::Library);
      }
      if (row.body == BlockBody::Asm) {
        EXPECT_EQ(row.kind, KeywordClass::Alone);
      }
    }
    // Open addressing keeps most slots free, so that a word not in the
    // table is mostly found absent at its first slot.
    EXPECT_LE(table.words.size(), dialect_words::kSlotCount / 2);
    // The words that may move or divide the nesting are all among the
    // pairs of letters the quick test lets through, and none is longer
    // than the longest it allows.
    for (const BlockWord& row : table.words) {
      if (!dialect_words::MayMove(row.kind)) continue;
      const unsigned index = dialect_words::PairIndex(row.word[0], row.word[1]);
      EXPECT_NE(table.pairs[index >> 5] >> (index & 31) & 1u, 0u) << row.word;
      EXPECT_LE(row.word.size(), table.longestMover) << row.word;
    }
  }
}

// Every row is found by its word in every mix of cases, and no word with
// another byte in one of its places, or one byte longer or shorter, finds it.
TEST(DialectTableTest, EveryWordIsFoundInAnyCaseAndNoOtherIs) {
  for (const Dialect dialect : kDialects) {
    const DialectTable& table = TableOf(dialect);
    for (const BlockWord& row : table.words) {
      const std::string_view word = row.word;
      SCOPED_TRACE(std::string(DialectName(dialect)) + " " + std::string(word));
      const unsigned mixes = word.size() <= 12 ? 1u << word.size() : 4096u;
      for (unsigned cases = 0; cases < mixes; ++cases) {
        const std::string mixed = InCases(word, cases);
        ASSERT_EQ(WordIn(table, mixed), &row) << mixed;
      }
      for (std::size_t i = 0; i < word.size(); ++i) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string other(word);
          const char c = static_cast<char>(byte);
          if (UpperByte(c) == word[i]) continue;
          other[i] = c;
          const BlockWord* const found = WordIn(table, other);
          ASSERT_TRUE(found == nullptr || found->word != word) << "byte " << byte << " at " << i;
        }
      }
      EXPECT_EQ(WordIn(table, std::string(word) + "A"), nullptr);
      EXPECT_EQ(WordIn(table, std::string(word) + '\0'), nullptr);
      if (word.size() > 1) {
        const BlockWord* const shorter = WordIn(table, word.substr(0, word.size() - 1));
        EXPECT_TRUE(shorter == nullptr || shorter->word != word);
      }
    }
    EXPECT_EQ(WordIn(table, ""), nullptr);
  }
}

TEST(DialectTableTest, DirectivesByMarkAndName) {
  struct Case {
    Dialect dialect;
    std::string_view code;
    Directive want;
  };
  using D = Directive;
  const Case cases[] = {
      {Dialect::Qb64, "$IF WIN THEN", D::If},      {Dialect::Qb64, "$if win then", D::If},
      {Dialect::Qb64, "$ElseIf X THEN", D::Else},  {Dialect::Qb64, "$ELSE", D::Else},
      {Dialect::Qb64, "$ELSE IF X THEN", D::Else}, {Dialect::Qb64, "$END IF", D::End},
      {Dialect::Qb64, "$end  if", D::End},         {Dialect::Qb64, "$ENDIF", D::End},
      {Dialect::Qb64, "$END", D::Other},           {Dialect::Qb64, "$END SUB", D::Other},
      {Dialect::Qb64, "$ IF X", D::Other},         {Dialect::Qb64, "$DYNAMIC", D::Other},
      {Dialect::Qb64, "#IF 0", D::IfZero},         {Dialect::Qb64, "#MACRO M", D::Other},
      {Dialect::Qb64, "x = 1", D::None},           {Dialect::Fb, "# ifdef X", D::If},
      {Dialect::Fb, "#IFNDEF X", D::If},           {Dialect::Fb, "#if  0 ", D::IfZero},
      {Dialect::Fb, "#IF 01", D::If},              {Dialect::Fb, "#ElseIfDef X", D::Else},
      {Dialect::Fb, "#ELSEIFNDEF X", D::Else},     {Dialect::Fb, "#EndIf", D::End},
      {Dialect::Fb, "#Macro M(a)", D::Macro},      {Dialect::Fb, "#ENDMACRO", D::EndMacro},
      {Dialect::Fb, "#DEFINE X 1", D::Other},      {Dialect::Fb, "#", D::Other},
      {Dialect::Fb, "$IF X THEN", D::If},          {Dialect::Qb, "$IF X THEN", D::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(DialectName(c.dialect)) + " " + std::string(c.code));
    EXPECT_EQ(DirectiveIn(TableOf(c.dialect), c.code), c.want);
  }
}

}  // namespace
}  // namespace tavlo
