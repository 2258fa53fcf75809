/*
 * Splits text into lines and converts between byte offsets and the code units a client counts.
 * CodeUnits and ByteOffset both step through a line with CharacterAt, which relies on
 * SequenceLength to judge the bytes, so the two directions agree on where characters begin.
 * Malformed input is not an error: each such byte counts as a character of its own. The returned
 * views point into the caller's text, which must outlive them.
 */
#include "lsp/editor_lines.h"

namespace tavlo {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte
// there begins none (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  // The caller must pass an `at` inside the text; nothing here checks it.
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80u) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80u, high = 0xBFu;  // the range of the second byte
  // C0 and C1 could only begin overlong forms, so they fall through to 0, as do continuation bytes
  // and anything above F4.
  if (c >= 0xC2u && c <= 0xDFu) {
    length = 2;
  } else if (c >= 0xE0u && c <= 0xEFu) {
    length = 3;
    // The narrowed second byte settles the special cases: E0 below A0 and F0 below 90 are
    // overlong, ED above 9F is a surrogate, and F4 above 8F passes U+10FFFF.
    if (c == 0xE0u) low = 0xA0u;
    if (c == 0xEDu) high = 0x9Fu;
  } else if (c >= 0xF0u && c <= 0xF4u) {
    length = 4;
    if (c == 0xF0u) low = 0x90u;
    if (c == 0xF4u) high = 0x8Fu;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  return length;
}

// The bytes and the code units of the character at `at`.
struct Character {
  std::size_t bytes;
  std::size_t units;
};

Character CharacterAt(std::string_view text, std::size_t at, PositionEncoding encoding) {
  const std::size_t length = SequenceLength(text, at);
  // Advancing by at least one byte is what lets the loops below end. ED A0 80 is thus three
  // characters: the lead is refused, then both followers are strays.
  if (length == 0) return {1, 1};
  if (encoding == PositionEncoding::Utf8) return {length, length};
  return {length, length == 4 ? std::size_t{2} : std::size_t{1}};
}

}  // namespace

std::vector<std::string_view> EditorLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      // Stepping onto the LF keeps CR LF as one end; without it "a\r\n" would give an additional
      // line "\n".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  // Text that ends in a line end leaves start at its size, so no empty last line is added.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view WithoutLineEnd(std::string_view line) {
  // LF has to go first: with the order reversed, "ab\r\n" would keep its CR.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::size_t CodeUnits(std::string_view bytes, PositionEncoding encoding) {
  if (encoding == PositionEncoding::Utf8) return bytes.size();
  std::size_t units = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const Character c = CharacterAt(bytes, at, encoding);
    at += c.bytes;
    units += c.units;
  }
  return units;
}

std::size_t ByteOffset(std::string_view line, std::size_t units, PositionEncoding encoding) {
  std::size_t at = 0;
  std::size_t counted = 0;
  while (at < line.size()) {
    const Character c = CharacterAt(line, at, encoding);
    // Stops before a character that does not fit whole. For a four-byte emoji and units = 1, 0 + 2
    // > 1 gives offset 0; units = 2 gives offset 4.
    if (counted + c.units > units) break;
    counted += c.units;
    at += c.bytes;
  }
  return at;
}

}  // namespace tavlo
