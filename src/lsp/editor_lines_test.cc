/*
 * Tests line splitting and the conversion between code units and bytes. Tables of chosen texts
 * show the expected results, including malformed UTF-8, and a sweep over all code points and byte
 * pairs then checks that CodeUnits and ByteOffset agree with each other. The sweep builds its
 * input with its own encoder, so it does not depend on the code under test.
 */
#include "lsp/editor_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

// Copies each view into a string, so the result can be compared with the table and does not depend
// on the text staying alive.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : EditorLines(text)) lines.emplace_back(line);
  return lines;
}

TEST(EditorLinesTest, EndsLinesAsEditorsDo) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  // LF followed by CR is two line ends, so "a\n\rb" has three lines. The last case passes its
  // length because a string built from the bare literal would stop at the NUL; it shows that
  // neither NUL nor 0x1A ends a line.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\rc\nd", {"a\r\n", "b\r", "c\n", "d"}},
      {"\n\r\n\r\r", {"\n", "\r\n", "\r", "\r"}},
      {"a\n\rb", {"a\n", "\r", "b"}},
      {std::string("x\0\x1A\n", 4), {std::string("x\0\x1A\n", 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Lines(c.text), c.want);
  }
  EXPECT_EQ(WithoutLineEnd("ab\r\n"), "ab");
  EXPECT_EQ(WithoutLineEnd("ab\r"), "ab");
  EXPECT_EQ(WithoutLineEnd("ab"), "ab");
}

TEST(EditorLinesTest, CountsCodeUnitsAndFindsTheirBytes) {
  struct Case {
    std::string line;
    std::size_t utf16;
    // For each UTF-16 count from 0 to utf16 + 1, the byte offset.
    std::vector<std::size_t> offsets;
  };
  // In the emoji case the offsets run 0, 0, 4, 5, 5: one unit falls inside the emoji and gives its
  // start, two reach the '!', three reach the end, and four stay there.
  const Case cases[] = {
      {"abc", 3, {0, 1, 2, 3, 3}},
      {"\xC3\xA9x", 2, {0, 2, 3, 3}},              // é
      {"\xE2\x82\xAC", 1, {0, 3, 3}},              // €
      {"\xF0\x9F\x98\x80!", 3, {0, 0, 4, 5, 5}},   // an emoji: two units, none between them
      {"\xFF\xC3", 2, {0, 1, 2, 2}},               // not UTF-8: a unit a byte
      {"\xED\xA0\x80", 3, {0, 1, 2, 3, 3}},        // a surrogate written in UTF-8
      {"\xC0\xAF", 2, {0, 1, 2, 2}},               // an overlong form
      {"\xF0\x9F\x98", 3, {0, 1, 2, 3, 3}},        // cut short
      {"\xF4\x90\x80\x80", 4, {0, 1, 2, 3, 4, 4}}, // past U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CodeUnits(c.line, PositionEncoding::Utf16), c.utf16);
    EXPECT_EQ(CodeUnits(c.line, PositionEncoding::Utf8), c.line.size());
    // The index is itself the unit count, and the last entry of each list asks for one unit more
    // than the line has.
    for (std::size_t units = 0; units < c.offsets.size(); ++units) {
      EXPECT_EQ(ByteOffset(c.line, units, PositionEncoding::Utf16), c.offsets[units]) << units;
    }
  }
  EXPECT_EQ(ByteOffset("\xC3\xA9x", 1, PositionEncoding::Utf8), 0u);  // inside é: its start
  EXPECT_EQ(ByteOffset("\xC3\xA9x", 2, PositionEncoding::Utf8), 2u);
}

// Every code point, and every byte pair, in both encodings: the units a
// line counts lead back to its end, and no count reads past it.
TEST(EditorLinesTest, HasAWidthForEveryCodePoint) {
  // Encodes by range alone, without refusing surrogates, so the sweep also gets their ill-formed
  // three-byte forms. For U+20AC it gives E2 82 AC.
  auto encode = [](char32_t c) {
    std::string s;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  };
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // The letters on both sides would reveal a character that takes too many or too few bytes,
    // because the 'b' would be swallowed or miscounted.
    const std::string line = "a" + encode(c) + "b";
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    // A surrogate's three bytes count one unit each, so with both letters the line has 5; a
    // character beyond U+FFFF counts two, making 4; all others make 3.
    const std::size_t want = surrogate ? 5 : c >= 0x10000 ? 4 : 3;
    const std::size_t units = CodeUnits(line, PositionEncoding::Utf16);
    ASSERT_EQ(units, want) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(ByteOffset(line, units, PositionEncoding::Utf16), line.size());
    // One unit less must land just before the 'b', which is a single byte, whatever the width of
    // the character before it.
    ASSERT_EQ(ByteOffset(line, units - 1, PositionEncoding::Utf16), line.size() - 1);
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The braces build a string of exactly these two bytes, so NUL is covered as well.
      const std::string line{static_cast<char>(a), static_cast<char>(b)};
      for (PositionEncoding encoding : {PositionEncoding::Utf16, PositionEncoding::Utf8}) {
        const std::size_t units = CodeUnits(line, encoding);
        // Two bytes never count more than two units: C3 A9 is one in UTF-16 and two in UTF-8.
        ASSERT_LE(units, 2u);
        // Asking for five units too many must still stop at the end, also when the second byte
        // begins a sequence that is cut short.
        ASSERT_EQ(ByteOffset(line, units + 5, encoding), 2u);
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
