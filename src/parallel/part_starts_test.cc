#include "parallel/part_starts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/in_memory.h"

namespace tavlo {
namespace {

TEST(PartStartsTest, TheFirstLineEndDecidesTheModulesLineEnds) {
  struct Case {
    std::string_view bytes;
    std::size_t within;
    std::optional<LineEnds> want;
  };
  const Case cases[] = {
      {"ab\r\ncd\n", 100, LineEnds::CrLf},
      {"ab\ncd\r\n", 100, LineEnds::Lf},
      {"ab\rcd", 100, LineEnds::CrLf},  // a lone CR ends a line as CR LF does
      {"\n", 100, LineEnds::Lf},
      {"abc", 100, std::nullopt},
      {"", 100, std::nullopt},
      {"ab\x1a\r\n", 100, std::nullopt},  // the module ended before its first line end
      {"abcd\n", 4, std::nullopt},        // not within the bytes looked at
      {"abcd\n", 5, LineEnds::Lf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + " within " + std::to_string(c.within));
    EXPECT_EQ(FirstLineEnds(BytesAtOffsets(c.bytes), c.within), c.want);
  }
}

// A part begins where a line begins whatever came before; a Ctrl-Z or the
// end of the file ends the module.
TEST(PartStartsTest, PartsBeginWhereLinesBegin) {
  const std::string across = std::string(4095, 'a') + "\r\nb\r\n";  // a CR LF across two reads
  struct Case {
    std::string_view bytes;
    LineEnds ends;
    std::uint64_t from;
    PartStart want;
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", LineEnds::CrLf, 2, {4, false}},
      {"ab\r\ncd\r\n", LineEnds::CrLf, 5, {8, true}},   // the last line end, then the end of the file
      {"a\n\rb\rc\r\n", LineEnds::CrLf, 2, {5, false}},  // a CR after a LF may be part of a line
      {"a\r\n\nb\r", LineEnds::CrLf, 2, {3, false}},     // one LF after the CR is its line end's
      {"ab\r\r\nc\r", LineEnds::CrLf, 3, {3, false}},    // an empty line begins at the second CR
      {"abc\nd\r\ne\n", LineEnds::Lf, 3, {4, false}},
      {"abc\nd\r\ne\n", LineEnds::Lf, 5, {7, false}},
      {"ab\ncd", LineEnds::Lf, 3, {3, false}},  // the byte before `from` ended a line
      {"abc\x1a" "d\ne", LineEnds::Lf, 3, {3, true}},   // a Ctrl-Z ends the module
      {"ab\x1a" "d\ne", LineEnds::Lf, 3, {2, true}},    // so does one just before `from`
      {"ab\r\x1a\r\n", LineEnds::CrLf, 2, {3, true}},   // a line would begin at the Ctrl-Z
      {"abcdef", LineEnds::Lf, 2, {6, true}},
      {across, LineEnds::CrLf, 2, {4097, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes.substr(0, 20)) + " from " + std::to_string(c.from));
    EXPECT_EQ(NextPartStart(BytesAtOffsets(c.bytes), c.from, c.ends), c.want);
  }
}

}  // namespace
}  // namespace tavlo
