#include "format/classify.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "format/lexing.h"
#include "format/lone_statements.h"
#include "text/text.h"

namespace tavlo {
namespace {

bool ContainsUpper(std::string_view text, std::string_view upperPattern) {
  if (upperPattern.size() > text.size()) return false;
  for (std::size_t i = 0; i + upperPattern.size() <= text.size(); ++i) {
    if (EqualsUpper(text.substr(i, upperPattern.size()), upperPattern)) return true;
  }
  return false;
}

// A keyword of up to eight letters as the number its bytes make, the first
// byte lowest.
constexpr std::uint64_t Packed(std::string_view keyword) {
  std::uint64_t packed = 0;
  for (std::size_t i = keyword.size(); i-- > 0;) packed = packed << 8 | static_cast<unsigned char>(keyword[i]);
  return packed;
}

// The word read as a number, each byte with its 0x20 bit cleared: that
// turns a-z into A-Z, and no byte but a letter's two cases comes out as an
// upper-case letter, so the number equals a keyword's exactly when the word
// is that keyword in any case. Words of more than eight bytes give 0.
std::uint64_t PackedUpper(std::string_view word) {
  const std::size_t n = word.size();
  if (n > 8) return 0;
  std::uint64_t packed = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Two loads that may overlap, none outside the word: the bytes they
    // share are the same, so joining them by OR gives the word.
    const char* p = word.data();
    if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      packed = head | std::uint64_t{tail} << (8 * (n - 4));
    } else if (n >= 2) {
      std::uint16_t head, tail;
      std::memcpy(&head, p, 2);
      std::memcpy(&tail, p + n - 2, 2);
      packed = head | std::uint64_t{tail} << (8 * (n - 2));
    } else if (n == 1) {
      packed = static_cast<unsigned char>(p[0]);
    }
    return packed & 0xDFDFDFDFDFDFDFDFull;
  }
  for (std::size_t i = n; i-- > 0;) packed = packed << 8 | (static_cast<unsigned char>(word[i]) & 0xDFu);
  return packed;
}

bool EndsWithUpper(std::string_view text, std::string_view upperPattern) {
  return text.size() >= upperPattern.size() &&
         EqualsUpper(text.substr(text.size() - upperPattern.size()), upperPattern);
}

bool IsTypeMark(char c) { return c == '$' || c == '%' || c == '&' || c == '!' || c == '#'; }

}  // namespace

std::string_view KeywordOf(std::string_view code) {
  std::size_t n = 0;
  while (n < code.size() && IsNameByte(code[n])) ++n;
  if (n < code.size() && IsTypeMark(code[n])) return {};
  return code.substr(0, n);
}

std::string_view NextWordAt(std::string_view code, std::size_t& from) {
  while (from < code.size() && IsBlank(code[from])) ++from;
  const std::size_t start = from;
  while (from < code.size() && IsNameByte(code[from])) ++from;
  return code.substr(start, from - start);
}

bool IsEndBlockWord(std::string_view word) {
  switch (PackedUpper(word)) {
    case Packed("IF"):
    case Packed("SELECT"):
    case Packed("SUB"):
    case Packed("FUNCTION"):
    case Packed("DEF"):
    case Packed("TYPE"):
      return true;
    default:
      return false;
  }
}

namespace {

// The block keywords by a perfect hash of their packed bytes: each has a
// slot of its own among 32, found by the top five bits of its number times
// a multiplier, so that a word is looked up with one multiplication and one
// comparison.
struct KeywordSlots {
  std::uint64_t multiplier = 0;
  std::array<std::uint64_t, 32> packed{};  // 0 for a slot of no keyword
  std::array<KeywordClass, 32> kind{};
};

constexpr unsigned SlotOf(std::uint64_t packed, std::uint64_t multiplier) {
  return static_cast<unsigned>((packed * multiplier) >> 59);
}

// Tries odd multipliers from a fixed sequence until the keywords fall into
// slots of their own.
constexpr KeywordSlots MakeSlots() {
  std::uint64_t candidate = 0x9E3779B97F4A7C15ull;
  for (int attempt = 0; attempt < 1000000; ++attempt) {
    candidate = candidate * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t multiplier = candidate | 1;
    KeywordSlots slots;
    slots.multiplier = multiplier;
    bool clash = false;
    for (const BlockKeyword& keyword : kBlockKeywords) {
      const std::uint64_t packed = Packed(keyword.word);
      const unsigned slot = SlotOf(packed, multiplier);
      if (slots.packed[slot] != 0) {
        clash = true;
        break;
      }
      slots.packed[slot] = packed;
      slots.kind[slot] = keyword.kind;
    }
    if (!clash) return slots;
  }
  return KeywordSlots{};
}

constexpr KeywordSlots kSlots = MakeSlots();
static_assert(kSlots.multiplier != 0, "no multiplier puts every block keyword in a slot of its own");

KeywordClass ClassOf(std::string_view keyword) {
  if (keyword.size() < 2 || keyword.size() > 8) return KeywordClass::None;
  const std::uint64_t packed = PackedUpper(keyword);
  const unsigned slot = SlotOf(packed, kSlots.multiplier);
  return kSlots.packed[slot] == packed ? kSlots.kind[slot] : KeywordClass::None;
}

StatementKind KindOf(std::string_view code, std::string_view keyword) {
  using K = StatementKind;
  const std::size_t n = keyword.size();
  switch (ClassOf(keyword)) {
    case KeywordClass::Opens:
      return K::Open;
    case KeywordClass::If:
      return EndsWithUpper(code, "THEN") ? K::Open : K::Plain;
    case KeywordClass::Def: {
      if (code.find('=') != std::string_view::npos) return K::Plain;
      std::size_t after = n;
      if (ContainsUpper(code, " SEG") || EqualsUpper(NextWordAt(code, after), "SEG")) return K::Plain;
      return K::Open;
    }
    case KeywordClass::End: {
      std::size_t after = n;
      return IsEndBlockWord(NextWordAt(code, after)) ? K::Close : K::Plain;
    }
    case KeywordClass::Type:
      return n < code.size() && IsBlank(code[n]) ? K::Open : K::Plain;
    case KeywordClass::Divides:
      return K::Middle;
    case KeywordClass::Closes:
      return K::Close;
    case KeywordClass::None:
      break;
  }
  return K::Plain;
}

}  // namespace

StatementKind KindOfKeyword(std::string_view code, std::string_view keyword) { return KindOf(code, keyword); }

bool MayMoveLevel(std::string_view keyword) {
  const KeywordClass kind = ClassOf(keyword);
  return kind != KeywordClass::None && kind != KeywordClass::Divides;
}

void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind) {
  if (!code.empty() && code[0] == '$') return;  // a metacommand is an ordinary statement
  const std::size_t n = firstWord.size();
  // A word ending in a colon is a label, unless it is a statement that
  // stands alone with its colon.
  if (n != 0 && firstWord[n - 1] == ':' && !IsLoneStatement(firstWord.substr(0, n - 1))) {
    kind = StatementKind::Label;
    return;
  }
  if (!MayBeginWithBlockKeyword(code)) return;
  // The keyword is at most eight bytes and starts with a letter; a longer
  // run is no keyword, whatever follows it.
  std::size_t run = 0;
  while (run < code.size() && run < 9 && IsNameByte(code[run])) ++run;
  if (run < 2 || run > 8 || !IsAsciiLetter(code[0])) return;
  if (run < code.size() && IsTypeMark(code[run])) return;
  kind = KindOf(code, code.substr(0, run));
}

}  // namespace tavlo
