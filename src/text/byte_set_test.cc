/*
 * Checks ByteSet's scan against a byte-by-byte search, since the scan takes different paths by
 * text length and set size. Expected gives the reference positions, and Visited collects what Scan
 * reports when it is never told to stop. Fixed examples come first, then generated texts tried
 * from every start, with the full scan, Find and early stops all compared with the same reference
 * list.
 */
#include "text/byte_set.h"

#include <gtest/gtest.h>

#include "random.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavlo {
namespace {

// Positions from `from` on whose byte is in `members`, one at a time.
std::vector<std::size_t> Expected(std::string_view text, std::size_t from, std::string_view members) {
  std::vector<std::size_t> found;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (members.find(text[i]) != std::string_view::npos) found.push_back(i);
  }
  return found;
}

std::vector<std::size_t> Visited(const ByteSet& set, std::string_view text, std::size_t from) {
  std::vector<std::size_t> found;
  const std::size_t end = set.Scan(text, from, [&](std::size_t i) {
    found.push_back(i);
    return true;
  });
  // A visitor that always returns true must bring the scan to the end of the text, even when
  // nothing matched.
  EXPECT_EQ(end, text.size());
  return found;
}

TEST(ByteSetTest, Examples) {
  EXPECT_EQ(ByteSet("\r\n").Find("ab\ncd", 0), 2u);
  EXPECT_EQ(ByteSet(":").Find("a:b:c", 2), 3u);
  EXPECT_EQ(ByteSet(":").Find("abc", 0), 3u);
  EXPECT_EQ(ByteSet(":").Find("", 0), 0u);
  EXPECT_EQ(Visited(ByteSet(":"), "a:b:c", 0), (std::vector<std::size_t>{1, 3}));
  // The explicit lengths keep the zero byte; a plain literal would be measured only up to it,
  // leaving an empty set.
  EXPECT_EQ(ByteSet(std::string_view("\0", 1)).Find(std::string_view("ab\0", 3), 0), 2u);
  EXPECT_TRUE(ByteSet("\"'").Contains('\''));
  EXPECT_FALSE(ByteSet("\"'").Contains('a'));
}

// Every length around the 8- and 16-byte steps, every start, sets small
// and large, and a stop at each visit: the scan agrees with a plain loop.
TEST(ByteSetTest, AgreesWithAPlainLoop) {
  // Sets of up to 4 members need one group of comparisons, those of 7 need both, and the ten
  // digits exceed kWideMembers and use the table. The last set has bytes that are negative where
  // char is signed.
  const std::string_view memberSets[] = {"x", "\"'Mm", "\"'HhMm:", "\"'NnRr:", "0123456789", "\x80\xff"};
  testing_support::Random random(12345);
  const auto next = [&] { return random.Next() >> 16; };
  const std::string alphabet = std::string("xyMm\"':Hh09 \t\x80\xff") + '\0';
  for (const std::string_view members : memberSets) {
    const ByteSet set(members);
    for (std::size_t length = 0; length <= 70; ++length) {
      for (int round = 0; round < 8; ++round) {
        std::string text;
        for (std::size_t k = 0; k < length; ++k) text += alphabet[next() % alphabet.size()];
        for (std::size_t from = 0; from <= length; ++from) {
          SCOPED_TRACE(testing::Message() << "members " << members << " length " << length << " from " << from);
          const std::vector<std::size_t> want = Expected(text, from, members);
          ASSERT_EQ(Visited(set, text, from), want);
          ASSERT_EQ(set.Find(text, from), want.empty() ? length : want.front());
          // Stopping at the k-th visit returns that position.
          for (std::size_t stop = 0; stop < want.size(); ++stop) {
            std::size_t visits = 0;
            // False comes at visit number `stop`, counted from 0: with matches at 1 and 3 and
            // `stop` 1, the scan passes 1 and returns 3.
            const std::size_t at = set.Scan(text, from, [&](std::size_t) { return visits++ != stop; });
            ASSERT_EQ(at, want[stop]);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
