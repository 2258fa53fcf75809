#include "engine/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/in_memory.h"
#include "test_support.h"

namespace tavlo {
namespace {

struct Read {
  std::vector<std::string> lines;
  LineEnds ends;
};

Read ReadAll(const std::string& bytes, std::size_t chunk) {
  BytesInput input(bytes, chunk);
  LineReader reader(input, nullptr);
  reader.Start();
  Read result{{}, LineEnds::CrLf};
  while (!reader.AtEnd()) {
    std::string_view line;
    reader.ReadLine(line);
    result.lines.emplace_back(line);
  }
  result.ends = reader.lineEnds();
  return result;
}

using Lines = std::vector<std::string>;

TEST(LineReaderTest, ReadingRules) {
  struct Case {
    std::string bytes;
    Lines want;
    LineEnds ends;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"", {}, LineEnds::CrLf},
      {"\x1a" "abc\r\n", {}, LineEnds::CrLf},
      {"abc", {"abc"}, LineEnds::CrLf},
      {"a\r\nb\r\n", {"a", "b"}, LineEnds::CrLf},
      {"a\rb\r", {"a", "b"}, LineEnds::CrLf},
      {"\r\n\r\n", {"", ""}, LineEnds::CrLf},
      {"a\r\n\nb\r\n", {"a", "\nb"}, LineEnds::CrLf},  // the second LF is a byte of the next line
      {"a\rx\n\rb\r", {"a", "x\n\rb"}, LineEnds::CrLf},  // a CR right after a LF of the line is ordinary
      {"a\r" + nul + "\nb\r", {"a", "\nb"}, LineEnds::CrLf},  // CR NUL LF: the LF is not part of the line end
      {"x\n" + nul + "\ry\r", {"x", "\ry"}, LineEnds::Lf},  // a LF first: Unix line ends
      {"a" + nul + "b\r\n", {"ab"}, LineEnds::CrLf},
      {"a\r\n" + nul, {"a", ""}, LineEnds::CrLf},  // a NUL at the very end is one more line
      {"a\r\nb\x1a" "c\r\n", {"a", "b"}, LineEnds::CrLf},
      {"a\r\n\x1a", {"a"}, LineEnds::CrLf},
      {"a\nb\n", {"a", "b"}, LineEnds::Lf},
      {"a\r\nb\nc", {"a", "b\nc"}, LineEnds::CrLf},
      {"a\nb\r\nc\rd\n", {"a", "b", "c\rd"}, LineEnds::Lf},
      {"x\na\r" + nul + "\nb\n", {"x", "a\r", "b"}, LineEnds::Lf},
      {"a\r" + nul + "\nb\n", {"a", "\nb"}, LineEnds::CrLf},
      // With CR LF line ends a LF at the very end ends the last line.
      {"x = 1\r\ny = 2\n", {"x = 1", "y = 2"}, LineEnds::CrLf},
      {"a\r\n\n", {"a", ""}, LineEnds::CrLf},
      {"a\r\nb\n\x1a" "c\n", {"a", "b"}, LineEnds::CrLf},
      {"a\r\nb\n" + nul + nul, {"a", "b"}, LineEnds::CrLf},
      {"a\r\nb\n\n", {"a", "b\n"}, LineEnds::CrLf},
      {"a\r\nb\n \r\nc", {"a", "b\n ", "c"}, LineEnds::CrLf},
      {"a\r\nb\n\r\n", {"a", "b\n\r"}, LineEnds::CrLf},
      // With LF line ends a lone CR is a byte of its line, and one at the
      // very end ends the last line.
      {"PRINT 1\nPRINT 2\r", {"PRINT 1", "PRINT 2"}, LineEnds::Lf},
      {"a\nb\rc\r\x1a" "d", {"a", "b\rc"}, LineEnds::Lf},
      {"a\nb\r" + nul, {"a", "b"}, LineEnds::Lf},
      {"a\nb\r\r", {"a", "b\r"}, LineEnds::Lf},
      {"a\n\r", {"a", ""}, LineEnds::Lf},
      {"\n", {""}, LineEnds::Lf},
      {"\t x \xff\r\n", {"\t x \xff"}, LineEnds::CrLf},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1u, 2u, 3u, 4096u}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " chunk " + std::to_string(chunk));
      Read got = ReadAll(c.bytes, chunk);
      EXPECT_EQ(got.lines, c.want);
      if (!c.want.empty()) {
        EXPECT_EQ(got.ends, c.ends);
      }
    }
  }
}

TEST(LineReaderTest, LineLengthBound) {
  std::string longest(32767, 'x');
  EXPECT_EQ(ReadAll(longest + "\r\n", 4096).lines, Lines{longest});
  EXPECT_EQ(ReadAll(longest + "\r\n" , 5000).lines.size(), 1u);
  EXPECT_EQ(ReadAll(longest + "\r\n", 5000).lines[0].size(), 32767u);
  // A CR kept out of the line end does not count against the bound.
  EXPECT_EQ(ReadAll("a\n" + longest + "\r\n", 4096).lines[1], longest);
  std::string nuls = longest + std::string(10, '\0') + "\r\n";
  EXPECT_EQ(ReadAll(nuls, 4096).lines[0].size(), 32767u);
  EXPECT_EQ(ErrorOf([&] { ReadAll(longest + "y\r\n", 4096); }), ErrorKind::IllegalFunctionCall);
  // The LF that ends the last line is no byte of it.
  EXPECT_EQ(ReadAll("a\r\n" + longest + "\n", 4096).lines[1], longest);
  EXPECT_EQ(ErrorOf([&] { ReadAll("a\r\n" + longest + "y\n", 4096); }), ErrorKind::IllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { ReadAll(std::string(1 << 20, 'z'), 1 << 16); }), ErrorKind::IllegalFunctionCall);
}

// After the last line: what follows the Ctrl-Z that ended the module, from
// that Ctrl-Z on, unless it is only Ctrl-Z and NUL bytes, and where it stood.
TEST(LineReaderTest, WhatFollowsTheCtrlZ) {
  struct Case {
    std::string bytes;
    Lines lines;
    std::string tail;
    bool endedAtCtrlZ;
    std::uint64_t ctrlZ;
  };
  const std::string nul(1, '\0');
  std::string longTail = "\x1a";
  while (longTail.size() < 200'000) longTail += "line\r\n" + nul;
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, "", false, 0},
      {"a\r\nb", {"a", "b"}, "", false, 0},
      {"a\r\n\x1a", {"a"}, "", true, 3},
      {"a\r\n\x1a" + nul + "\x1a\x1a" + nul, {"a"}, "", true, 3},
      {"a\r\n\x1a" + nul + "\x1a" + nul + "z", {"a"}, "\x1a" + nul + "\x1a" + nul + "z", true, 3},
      {"a\r\n\x1a" "PRINT \"second\"\r\n", {"a"}, "\x1a" "PRINT \"second\"\r\n", true, 3},
      {"a" + nul + "b\x1a: c", {"ab"}, "\x1a: c", true, 3},  // a Ctrl-Z inside a line
      {"a\nb\n\x1a\n", {"a", "b"}, "\x1a\n", true, 4},
      {"\x1a" "abc", {}, "\x1a" "abc", true, 0},  // a module of no lines
      {"\x1a", {}, "", true, 0},
      {"a\r\n" + longTail, {"a"}, longTail, true, 3},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1u, 2u, 5u, 4096u, 1u << 20}) {
      if (chunk < 4096 && c.bytes.size() > 1000) continue;
      SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)) + " chunk " + std::to_string(chunk));
      BytesInput input(c.bytes, chunk);
      LineReader reader(input, nullptr);
      reader.Start();
      Lines lines;
      while (!reader.AtEnd()) {
        std::string_view line;
        reader.ReadLine(line);
        lines.emplace_back(line);
      }
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(reader.EndedAtCtrlZ(), c.endedAtCtrlZ);
      if (c.endedAtCtrlZ) {
        EXPECT_EQ(reader.CtrlZOffset(), c.ctrlZ);
      }
      std::string tail = "old";
      EXPECT_EQ(reader.ReadTail(tail), ReadStatus::Ok);
      EXPECT_EQ(tail, c.tail);
    }
  }
}

// A UTF-16 byte order mark is seen at the module's start only, however
// the bytes come in; the UTF-8 one stays in the first line, and a module of
// nothing else has no line and the mark as its tail.
TEST(LineReaderTest, ByteOrderMarksAtTheModulesStart) {
  struct Case {
    std::string bytes;
    bool inside;  // the reader starts inside the module
    bool utf16;
    Lines lines;
    std::string tail;
  };
  const std::string mark(kUtf8Mark);
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"\xFF\xFE" "a" + nul + "\r" + nul + "\n" + nul, false, true, {}, ""},
      {"\xFE\xFF" + nul + "a", false, true, {}, ""},
      {"\xFF\xFE", false, true, {}, ""},
      {"\xFF\xFE", true, false, {"\xFF\xFE"}, ""},  // a part's first bytes
      {"x\r\n\xFF\xFE", false, false, {"x", "\xFF\xFE"}, ""},
      {"\xFF", false, false, {"\xFF"}, ""},
      {"\xFE\xFE", false, false, {"\xFE\xFE"}, ""},
      {mark + "SUB a\r\n", false, false, {mark + "SUB a"}, ""},
      {mark + "\r\n", false, false, {mark}, ""},
      {mark + "\n", false, false, {mark}, ""},
      {mark, false, false, {}, mark},
      {mark + "\x1a", false, false, {}, mark + "\x1a"},
      {mark + "\x1a" "tail", false, false, {}, mark + "\x1a" "tail"},
      {mark, true, false, {mark}, ""},
      {mark + "\x1a" "tail", true, false, {mark}, "\x1a" "tail"},
      {"\xEF\xBB", false, false, {"\xEF\xBB"}, ""},
      {"a\r\n" + mark, false, false, {"a", mark}, ""},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1u, 2u, 3u, 4096u}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.inside ? " inside" : "") + " chunk " +
                   std::to_string(chunk));
      BytesInput input(c.bytes, chunk);
      LineReader reader(input, nullptr);
      if (c.inside) reader.StartInsideModule();
      ASSERT_EQ(reader.Start(), ReadStatus::Ok);
      EXPECT_EQ(reader.StartsWithUtf16Mark(), c.utf16);
      if (c.utf16) continue;
      Lines lines;
      while (!reader.AtEnd()) {
        std::string_view line;
        reader.ReadLine(line);
        lines.emplace_back(line);
      }
      EXPECT_EQ(lines, c.lines);
      std::string tail;
      EXPECT_EQ(reader.ReadTail(tail), ReadStatus::Ok);
      EXPECT_EQ(tail, c.tail);
    }
  }
}

TEST(LineReaderTest, ReadingPastTheEndIsAnError) {
  BytesInput input("a", 10);
  LineReader reader(input, nullptr);
  reader.Start();
  std::string_view line;
  reader.ReadLine(line);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadLine(line); }), ErrorKind::InputPastEndOfFile);
}

}  // namespace
}  // namespace tavlo
