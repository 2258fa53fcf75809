#include "parallel/stretch_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace tavlo {
namespace {

using Kind = StretchRecord::Kind;

std::string Describe(const StretchRecord& r) {
  return "kind " + std::to_string(static_cast<int>(r.kind)) + ", size " + std::to_string(r.size) + ", tone " +
         std::to_string(r.hertz) + " " + std::to_string(r.ticks);
}

// Every kind of record, at the lengths where its words change, comes back
// as it went in, taking the words it wrote.
TEST(StretchRecordTest, EveryRecordComesBackAsItWentIn) {
  struct Case {
    StretchRecord record;
    std::size_t words;
  };
  const Case cases[] = {
      {StretchRecord::Line(0), 1},
      {StretchRecord::Line(1), 1},
      {StretchRecord::Line(0x7FFF), 1},  // the longest line of one word
      {StretchRecord::Line(0x8000), 3},
      {StretchRecord::Line(0xFFFF), 3},
      {StretchRecord::Line(0x10000), 3},
      {StretchRecord::Line(0xFFFFFFFF), 3},
      {StretchRecord::SourceLine(0), 3},
      {StretchRecord::SourceLine(0x12345), 3},
      {StretchRecord::NextSourceLine(), 1},
      {StretchRecord::Tone(0, 0), 5},
      {StretchRecord::Tone(37, 18), 5},
      {StretchRecord::Tone(0x10000, 65535), 5},
      {StretchRecord::Tone(INT_MAX, -1), 5},
      {StretchRecord::Silence(), 1},
      {StretchRecord::Tail(0), 3},
      {StretchRecord::Tail(256 * 1024), 3},
      {StretchRecord::SourceTail(7), 3},
      {StretchRecord::NextSourceTail(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.record));
    std::uint16_t words[kMaxRecordWords + 1] = {};
    words[c.words] = 0xABCD;  // no word written past the record
    const std::size_t written = EncodeRecord(c.record, words);
    EXPECT_EQ(written, c.words);
    EXPECT_LE(written, kMaxRecordWords);
    EXPECT_EQ(words[c.words], 0xABCD);
    StretchRecord back = StretchRecord::Silence();
    EXPECT_EQ(DecodeRecord(words, back), c.words);
    EXPECT_EQ(back, c.record) << Describe(back);
  }
}

// A line under 32,768 bytes is one word, its length: the records of most
// lines take no more room than that.
TEST(StretchRecordTest, AShortLineIsItsLength) {
  std::vector<std::uint16_t> words;
  AppendRecord(words, StretchRecord::Line(3));
  AppendRecord(words, StretchRecord::Line(0x7FFF));
  AppendRecord(words, StretchRecord::Line(0x8001));
  EXPECT_EQ(words, (std::vector<std::uint16_t>{3, 0x7FFF, 0x8000, 0x8001, 0}));
}

// Records laid end to end are read back one by one, in order.
TEST(StretchRecordTest, RecordsAreReadBackInOrder) {
  const std::vector<StretchRecord> records = {
      StretchRecord::SourceLine(12), StretchRecord::Line(40000), StretchRecord::Tone(880, 4),
      StretchRecord::Line(5),        StretchRecord::Silence(),    StretchRecord::NextSourceLine(),
      StretchRecord::Line(0),        StretchRecord::SourceTail(3), StretchRecord::Tail(3),
      StretchRecord::NextSourceTail()};
  std::vector<std::uint16_t> words;
  for (const StretchRecord& record : records) AppendRecord(words, record);
  std::vector<StretchRecord> back;
  for (std::size_t k = 0; k < words.size();) {
    StretchRecord record;
    k += DecodeRecord(words.data() + k, record);
    back.push_back(record);
  }
  EXPECT_EQ(back, records);
}

}  // namespace
}  // namespace tavlo
