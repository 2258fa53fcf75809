#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavlo {

/// How a statement moves the nesting of blocks.
enum class StatementKind : std::int16_t { Middle = -2, Close = -1, Plain = 0, Open = 1, Label = 2 };

/// The keyword of a trimmed code: its leading run of letters, digits, "_"
/// and ".", in the code's own case. A run that a type mark ($ % & ! #)
/// follows is a variable and gives no keyword: "FOR\ti = 1" gives "FOR",
/// "WHILE(x)" gives "WHILE", "END$ = x" gives "".
std::string_view KeywordOf(std::string_view code);

/// The word that follows position `from` of `code` after blanks: its run of
/// letters, digits, "_" and "."; `from` moves past it. "END  IF" from 3
/// gives "IF".
std::string_view NextWordAt(std::string_view code, std::size_t& from);

/// What a keyword does, before the rest of the statement is looked at.
enum class KeywordClass : std::uint8_t { None, Opens, If, Def, End, Type, Divides, Closes };

/// The keywords that may open, divide or close a block, each with what it
/// does.
struct BlockKeyword {
  std::string_view word;
  KeywordClass kind;
};
inline constexpr BlockKeyword kBlockKeywords[] = {
    {"DO", KeywordClass::Opens},     {"FOR", KeywordClass::Opens},     {"SUB", KeywordClass::Opens},
    {"WHILE", KeywordClass::Opens},  {"SELECT", KeywordClass::Opens},  {"FUNCTION", KeywordClass::Opens},
    {"IF", KeywordClass::If},        {"DEF", KeywordClass::Def},       {"END", KeywordClass::End},
    {"TYPE", KeywordClass::Type},    {"ELSE", KeywordClass::Divides},  {"CASE", KeywordClass::Divides},
    {"ELSEIF", KeywordClass::Divides}, {"NEXT", KeywordClass::Closes}, {"LOOP", KeywordClass::Closes},
    {"WEND", KeywordClass::Closes},
};

namespace classify_bytes {

// A pair of bytes as an index of 10 bits: the low five bits of each, which
// a letter's two cases share.
constexpr unsigned PairIndex(char first, char second) {
  return (static_cast<unsigned>(first) & 0x1Fu) << 5 | (static_cast<unsigned>(second) & 0x1Fu);
}

}  // namespace classify_bytes

/// The first two letters of each block keyword, as a bit for each
/// PairIndex: a statement whose code begins with another pair of bytes is
/// none of those (other bytes may share a pair's index; they are only
/// looked at further).
inline constexpr std::array<std::uint32_t, 32> kBlockKeywordPairs = [] {
  std::array<std::uint32_t, 32> pairs{};
  for (const BlockKeyword& keyword : kBlockKeywords) {
    const unsigned index = classify_bytes::PairIndex(keyword.word[0], keyword.word[1]);
    pairs[index >> 5] |= 1u << (index & 31);
  }
  return pairs;
}();

/// False when `code` begins with no keyword of a block, by its first two
/// bytes: a keyword has two bytes at least.
inline bool MayBeginWithBlockKeyword(std::string_view code) {
  if (code.size() < 2) return false;
  const unsigned index = classify_bytes::PairIndex(code[0], code[1]);
  return (kBlockKeywordPairs[index >> 5] >> (index & 31) & 1u) != 0;
}

/// True when ClassifyStatement finds the statement `Plain` by the first two
/// bytes of its code and the last of its first word alone: they begin no
/// keyword of a block, and the word ends in no colon. The common statement.
inline bool IsPlainAtOnce(std::string_view code, std::string_view firstWord) {
  return !code.empty() && !firstWord.empty() && firstWord.back() != ':' && !MayBeginWithBlockKeyword(code);
}

/// Sets `kind` from the statement's trimmed code and its first word (the
/// code up to its first space), both in any case. The keyword (KeywordOf)
/// decides: FOR, DO, SELECT, SUB, FUNCTION, WHILE, TYPE with a blank after
/// it, a block IF (THEN as the code's last four bytes) and a multi-line DEF
/// open a block; NEXT, LOOP, WEND and END before IF, SELECT, SUB, FUNCTION,
/// DEF or TYPE close one; ELSE, ELSEIF and CASE divide one. A first word
/// ending in ":" is a label unless the word before the colon is a statement
/// that stands alone ("DO:" opens). A metacommand and anything else, END
/// alone or "END 1" included, are `Plain`. `kind` comes in as `Plain`.
void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind);

/// The kind the keyword table gives `code`, whose keyword is `keyword`, with
/// no label or metacommand test.
StatementKind KindOfKeyword(std::string_view code, std::string_view keyword);

/// True when `keyword` (any case) may make its statement open or close a
/// block: a code whose KindOfKeyword is Open or Close has one of these
/// keywords, and any other keyword leaves the level as it is.
bool MayMoveLevel(std::string_view keyword);

/// True when `word` is one of the words after END that make it close a
/// block: IF, SELECT, SUB, FUNCTION, DEF, TYPE.
bool IsEndBlockWord(std::string_view word);

}  // namespace tavlo
