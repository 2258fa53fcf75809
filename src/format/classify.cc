#include "format/classify.h"

#include <cstdint>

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

bool EndsWithUpper(std::string_view text, std::string_view upperPattern) {
  return text.size() >= upperPattern.size() &&
         EqualsUpper(text.substr(text.size() - upperPattern.size()), upperPattern);
}

}  // namespace

void ClassifyStatement(std::string_view code, std::string_view firstWord, StatementKind& kind) {
  if (!code.empty() && code[0] == '$') return;  // a metacommand is an ordinary statement
  const std::size_t n = firstWord.size();
  // A word ending in a colon is no keyword.
  if (n != 0 && firstWord[n - 1] == ':') {
    kind = StatementKind::Label;
    return;
  }
  // Every keyword has two to eight letters. The word is read as a number,
  // each byte with its 0x20 bit cleared: that turns a-z into A-Z, and no
  // byte but a letter's two cases comes out as an upper-case letter, so the
  // number equals a keyword's exactly when the word is that keyword in any
  // case.
  if (n < 2 || n > 8) return;
  std::uint64_t word = 0;
  for (std::size_t i = n; i-- > 0;) word = word << 8 | (static_cast<unsigned char>(firstWord[i]) & 0xDFu);
  switch (n) {
    case 2:
      if (word == Packed("DO")) {
        kind = StatementKind::Open;
      } else if (word == Packed("IF")) {
        kind = EndsWithUpper(code, "THEN") ? StatementKind::Open : StatementKind::Plain;
      }
      break;
    case 3:
      if (word == Packed("DEF")) {
        if (code.find('=') != std::string_view::npos) {
          kind = StatementKind::Plain;
        } else if (!ContainsUpper(code, " SEG")) {
          kind = StatementKind::Open;
        }
      } else if (word == Packed("END")) {
        kind = EqualsUpper(code, "END") ? StatementKind::Plain : StatementKind::Close;
      } else if (word == Packed("FOR") || word == Packed("SUB")) {
        kind = StatementKind::Open;
      }
      break;
    case 4:
      if (word == Packed("ELSE") || word == Packed("CASE")) {
        kind = StatementKind::Middle;
      } else if (word == Packed("TYPE")) {
        kind = StatementKind::Open;
      } else if (word == Packed("NEXT") || word == Packed("LOOP") || word == Packed("WEND")) {
        kind = StatementKind::Close;
      }
      break;
    case 5:
      if (word == Packed("WHILE")) kind = StatementKind::Open;
      break;
    case 6:
      if (word == Packed("ELSEIF")) {
        kind = StatementKind::Middle;
      } else if (word == Packed("SELECT")) {
        kind = StatementKind::Open;
      }
      break;
    case 8:
      if (word == Packed("FUNCTION")) kind = StatementKind::Open;
      break;
    default:
      break;
  }
}

}  // namespace tavlo
