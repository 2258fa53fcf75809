#pragma once

// A dialect as data: the words that open, divide and close its blocks, each
// with what it does, its preprocessor's directives, the flags of its rules
// of reading, and every keyword it has. The tables themselves are constant
// data, one file for each dialect (dialect_qb.cc, dialect_qb64.cc,
// dialect_fb.cc); the classification reads them through WordIn.
#include <algorithm>
#include <array>
#include <iterator>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "format/code_comment.h"
#include "format/dialect.h"
#include "text/byte_class.h"

namespace tavlo {

/// What a word does as the first word of a statement, and what decides it.
enum class KeywordClass : std::uint8_t {
  None,            ///< nothing: a word of the table for its roles alone
  Opens,           ///< opens a block: DO, FOR
  If,              ///< opens one when the code ends in THEN
  Def,             ///< opens a multi-line DEF FN: no "=" and no SEG
  End,             ///< closes the block its next word names, when that is an AfterEnd word
  Type,            ///< opens a TYPE when a blank follows the word
  NewType,         ///< the same, but "TYPE T AS U" names a type again; alone in a field body, one with no name
  Divides,         ///< divides a block: ELSE, CASE
  Closes,          ///< closes the block `opener` names: NEXT, LOOP
  Access,          ///< says who may call what follows: "Private Sub"; the next word counts
  OpensUnlessSet,  ///< opens, unless "=" follows the word ("Function = 1" gives its value)
  OpensUnlessAs,   ///< opens, unless AS is the next word ("scope As Long" is a field)
  Operator,        ///< opens unless "=" follows, or "= (... As ...)" defines "="
  Named,           ///< opens before a name: "Constructor Foo()"; "Constructor()" calls it
  BeforeString,    ///< opens before a string: `Extern "C"`
  Alone,           ///< opens when it is the whole statement: "Asm"
  Library,         ///< opens a library block: "DECLARE [DYNAMIC|CUSTOMTYPE|STATIC] LIBRARY"
};

/// What a word may be beside its class, as bits of BlockWord::roles.
enum WordRole : std::uint8_t {
  kAfterEnd = 1,     ///< END before it closes a block: END SUB
  kLone = 2,         ///< it stands alone before a colon, which makes no label of it: "CLS:"
  kAfterAccess = 4,  ///< an access word before it counts as the word itself: "Public Function"
  kPrototype = 8,    ///< in a library block it declares a prototype and opens nothing
};

/// What the statements of a block are.
enum class BlockBody : std::uint8_t {
  Code,     ///< statements
  Fields,   ///< the fields of a TYPE or UNION, which may be bit fields
  Asm,      ///< the machine's lines, up to END of the same word
  Library,  ///< prototypes, up to END of the same word
};

/// One word of a dialect's blocks: one row of its table, in upper case.
struct BlockWord {
  std::string_view word;
  KeywordClass kind = KeywordClass::None;
  std::uint8_t roles = 0;
  BlockBody body = BlockBody::Code;
  /// Closes: the word of the block it ends ("FOR" for NEXT), as the nesting
  /// report matches a closer with its opener.
  std::string_view opener = {};
};

/// The rows every dialect takes from QuickBASIC as they are: the middles
/// and closers of its blocks, and the statements that stand alone as one
/// word ("CLS: x = 1" holds no label).
inline constexpr BlockWord kQuickBasicMiddlesAndClosers[] = {
    {"ELSE", KeywordClass::Divides, kLone},
    {"CASE", KeywordClass::Divides},
    {"ELSEIF", KeywordClass::Divides},
    {"NEXT", KeywordClass::Closes, kLone, BlockBody::Code, "FOR"},
    {"LOOP", KeywordClass::Closes, kLone, BlockBody::Code, "DO"},
    {"WEND", KeywordClass::Closes, kLone, BlockBody::Code, "WHILE"},
};
inline constexpr BlockWord kQuickBasicLoneWords[] = {
    {"BEEP", KeywordClass::None, kLone},      {"CLEAR", KeywordClass::None, kLone},
    {"CLOSE", KeywordClass::None, kLone},     {"CLS", KeywordClass::None, kLone},
    {"CONT", KeywordClass::None, kLone},      {"FILES", KeywordClass::None, kLone},
    {"LPRINT", KeywordClass::None, kLone},    {"PALETTE", KeywordClass::None, kLone},
    {"PRINT", KeywordClass::None, kLone},     {"RANDOMIZE", KeywordClass::None, kLone},
    {"RESET", KeywordClass::None, kLone},     {"RESTORE", KeywordClass::None, kLone},
    {"RESUME", KeywordClass::None, kLone},    {"RETURN", KeywordClass::None, kLone},
    {"RUN", KeywordClass::None, kLone},       {"SHELL", KeywordClass::None, kLone},
    {"SLEEP", KeywordClass::None, kLone},     {"STOP", KeywordClass::None, kLone},
    {"SYSTEM", KeywordClass::None, kLone},    {"TROFF", KeywordClass::None, kLone},
    {"TRON", KeywordClass::None, kLone},      {"VIEW", KeywordClass::None, kLone},
    {"WINDOW", KeywordClass::None, kLone},    {"WRITE", KeywordClass::None, kLone},
};

/// The rows of `parts` one after another, as one array: a dialect's own
/// rows joined with those it shares.
template <std::size_t... N>
constexpr std::array<BlockWord, (N + ...)> JoinRows(const BlockWord (&... parts)[N]) {
  std::array<BlockWord, (N + ...)> rows{};
  std::size_t at = 0;
  ((std::copy(std::begin(parts), std::end(parts), rows.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return rows;
}

/// The preprocessor's statements that make or divide blocks.
enum class Directive : std::uint8_t { None, If, IfZero, Else, End, Macro, EndMacro, Other };

/// One directive of a dialect: its mark ("$" or "#"), its name in upper
/// case, the word that must follow the name when it is not empty ("$END
/// IF"), and what it does. A "#" may have blanks after it, a "$" none.
struct DirectiveWord {
  char mark;
  std::string_view name;
  std::string_view then;
  Directive kind;
};

/// The rules of reading a dialect follows beside its words.
struct DialectRules {
  /// A statement goes on on the next line after a "_" (EndsInContinuation).
  bool continuation = false;
  /// Strings hold escapes after "!" ("!\"a\"").
  StringRules strings = StringRules::Plain;
  /// Block comments "/' ... '/", which may nest and span lines.
  bool blockComments = false;
  /// A "#" directive or a one-line ASM statement runs to the end of its line.
  bool directivesToLineEnd = false;
  /// TYPE and UNION bodies are fields, which may be bit fields ("a : 1 As Long")
  /// or a TYPE with no name.
  bool fieldBodies = false;
};

namespace dialect_words {

inline constexpr std::size_t kSlotCount = 256;  // a power of two, far above any table's rows
inline constexpr std::uint8_t kNoRow = 0xFF;

// The key of a word: its first eight bytes (at most) as a number, the first
// lowest, each with its 0x20 bit cleared. That turns a-z into A-Z, and no
// byte but a letter's two cases comes out as an upper-case letter, so a word
// of letters of up to eight bytes has the key of a row exactly when it is
// that row's word in any case (its length compared too).
constexpr std::uint64_t ConstKey(std::string_view word) {
  std::uint64_t key = 0;
  const std::size_t n = word.size() < 8 ? word.size() : 8;
  for (std::size_t i = n; i-- > 0;) key = key << 8 | (static_cast<unsigned char>(word[i]) & 0xDFu);
  return key;
}

inline std::uint64_t Key(std::string_view word) {
  const std::size_t n = word.size() < 8 ? word.size() : 8;
  if constexpr (std::endian::native == std::endian::little) {
    // Two loads that may overlap, none outside the word: the bytes they
    // share are the same, so joining them by OR gives the word.
    std::uint64_t key = 0;
    const char* p = word.data();
    if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      key = head | std::uint64_t{tail} << (8 * (n - 4));
    } else if (n >= 2) {
      std::uint16_t head, tail;
      std::memcpy(&head, p, 2);
      std::memcpy(&tail, p + n - 2, 2);
      key = head | std::uint64_t{tail} << (8 * (n - 2));
    } else if (n == 1) {
      key = static_cast<unsigned char>(p[0]);
    }
    return key & 0xDFDFDFDFDFDFDFDFull;
  }
  return ConstKey(word);
}

constexpr unsigned SlotOf(std::uint64_t key) {
  return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ull) >> 56);  // the top eight bits
}

// A pair of bytes as an index of 10 bits: the low five bits of each, which
// a letter's two cases share.
constexpr unsigned PairIndex(char first, char second) {
  return (static_cast<unsigned>(first) & 0x1Fu) << 5 | (static_cast<unsigned>(second) & 0x1Fu);
}

constexpr bool IsExact(std::string_view word) {
  if (word.size() > 8) return false;
  for (const char c : word) {
    if (!IsAsciiLetter(c)) return false;
  }
  return true;
}

inline constexpr std::size_t kKeywordSlotCount = 2048;  // a power of two, above twice any keyword list
inline constexpr std::uint16_t kNoKeyword = 0xFFFF;

// The slot of a keyword of any case: its first eight bytes and its last
// eight (which may overlap them) as keys, and its length. Words that share
// a long prefix ("_SNDPLAYCOPY", "_SNDPLAYFILE") part by their ends.
constexpr unsigned KeywordSlotOf(std::uint64_t head, std::uint64_t tail, std::size_t size) {
  const std::uint64_t mixed = (head ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ size) * 0x9E3779B97F4A7C15ull;
  return static_cast<unsigned>(mixed >> 53) & (kKeywordSlotCount - 1);  // the top eleven bits
}

// Whether `a` and `b` are the same word once letters are read in upper case.
constexpr bool EqualsInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x == y) continue;
    if (!IsAsciiLetter(x) || (x ^ 0x20) != y) return false;
  }
  return true;
}

// A class that moves or divides the nesting as the first word of a statement.
constexpr bool MayMove(KeywordClass kind) { return kind != KeywordClass::None && kind != KeywordClass::Access; }

}  // namespace dialect_words

/// A dialect's table with what is derived from it: its rows by a hash of
/// their keys (open addressing in 256 slots, so a word is looked up with a
/// multiplication and, mostly, one comparison), the first two letters of
/// every word that may move or divide the nesting, and the longest such word.
struct DialectTable {
  Dialect dialect;
  std::span<const BlockWord> words;
  std::span<const DirectiveWord> directives;
  /// Every keyword of the dialect as the dialect spells it in mixed case
  /// ("Print", "ElseIf", "_PrintString", "Left$"), sorted by its upper
  /// case, without duplicates.
  std::span<const std::string_view> keywords;
  DialectRules rules;
  std::array<std::uint64_t, dialect_words::kSlotCount> keys{};
  std::array<std::uint8_t, dialect_words::kSlotCount> rows{};
  std::array<bool, dialect_words::kSlotCount> exact{};
  /// A bit for each PairIndex of the first two letters of a word that may
  /// move or divide the nesting.
  std::array<std::uint32_t, 32> pairs{};
  /// The length of the longest such word.
  std::size_t longestMover = 0;
  /// Whether any row is an access word ("PRIVATE"), so that a reader that
  /// looks for them may pass over a table that has none.
  bool hasAccessWords = false;
  /// The keywords by a hash of their letters in either case and their
  /// length (KeywordIn): an index into `keywords` for each slot, or
  /// kNoKeyword.
  std::array<std::uint16_t, dialect_words::kKeywordSlotCount> keywordSlots{};
};

/// Builds a table from its rows: each row goes to the slot of its key or
/// the first free one after it.
constexpr DialectTable MakeDialectTable(Dialect dialect, std::span<const BlockWord> words,
                                        std::span<const DirectiveWord> directives,
                                        std::span<const std::string_view> keywords, DialectRules rules) {
  using namespace dialect_words;
  DialectTable table{dialect, words, directives, keywords, rules};
  table.rows.fill(kNoRow);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i].word;
    const std::uint64_t key = ConstKey(word);
    unsigned slot = SlotOf(key);
    while (table.rows[slot] != kNoRow) slot = (slot + 1) & (kSlotCount - 1);
    table.keys[slot] = key;
    table.rows[slot] = static_cast<std::uint8_t>(i);
    table.exact[slot] = IsExact(word);
    if (words[i].kind == KeywordClass::Access) table.hasAccessWords = true;
    if (MayMove(words[i].kind)) {
      const unsigned index = PairIndex(word[0], word[1]);
      table.pairs[index >> 5] |= 1u << (index & 31);
      if (word.size() > table.longestMover) table.longestMover = word.size();
    }
  }
  table.keywordSlots.fill(kNoKeyword);
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    const std::string_view word = keywords[i];
    const std::string_view last = word.size() > 8 ? word.substr(word.size() - 8) : word;
    unsigned slot = KeywordSlotOf(ConstKey(word), ConstKey(last), word.size());
    while (table.keywordSlots[slot] != kNoKeyword) slot = (slot + 1) & (kKeywordSlotCount - 1);
    table.keywordSlots[slot] = static_cast<std::uint16_t>(i);
  }
  return table;
}

/// The tables, one for each dialect.
extern const DialectTable kQbTable;
extern const DialectTable kQb64Table;
extern const DialectTable kFbTable;

/// The table of `dialect`.
inline const DialectTable& TableOf(Dialect dialect) {
  switch (dialect) {
    case Dialect::Qb64:
      return kQb64Table;
    case Dialect::Fb:
      return kFbTable;
    case Dialect::Qb:
      break;
  }
  return kQbTable;
}

/// The row of `word` (in any case) in `table`, or nullptr for a word the
/// table does not hold.
inline const BlockWord* WordIn(const DialectTable& table, std::string_view word) {
  using namespace dialect_words;
  const std::size_t n = word.size();
  if (n == 0) return nullptr;
  const std::uint64_t key = Key(word);
  for (unsigned slot = SlotOf(key);; slot = (slot + 1) & (kSlotCount - 1)) {
    const std::uint8_t row = table.rows[slot];
    if (row == kNoRow) return nullptr;
    if (table.keys[slot] != key) continue;
    const BlockWord& found = table.words[row];
    if (found.word.size() == n && (table.exact[slot] || EqualsUpper(word, found.word))) return &found;
  }
}

/// The keyword `word` (in any case) of `table`, as the table spells it, or
/// an empty view for a word that is none of its keywords. The word is whole:
/// a "$" that ends it ("LEFT$") or begins it ("$INCLUDE") included.
inline std::string_view KeywordIn(const DialectTable& table, std::string_view word) {
  using namespace dialect_words;
  const std::size_t n = word.size();
  if (n == 0) return {};
  const std::uint64_t head = Key(word);
  const std::uint64_t tail = n > 8 ? Key(word.substr(n - 8)) : head;
  for (unsigned slot = KeywordSlotOf(head, tail, n);; slot = (slot + 1) & (kKeywordSlotCount - 1)) {
    const std::uint16_t index = table.keywordSlots[slot];
    if (index == kNoKeyword) return {};
    const std::string_view found = table.keywords[index];
    if (EqualsInAnyCase(word, found)) return found;
  }
}

/// True when `word` (any case) has `role` in `table`.
inline bool HasRole(const DialectTable& table, std::string_view word, WordRole role) {
  const BlockWord* const found = WordIn(table, word);
  return found != nullptr && (found->roles & role) != 0;
}

/// The directive that `code` begins with by `table`: None when it begins
/// with neither "$" nor "#", Other for a directive that makes no block.
Directive DirectiveIn(const DialectTable& table, std::string_view code);

}  // namespace tavlo
