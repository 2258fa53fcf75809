#include "parallel/part_levels.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tavlo {
namespace {

using Levels = std::vector<std::optional<std::int16_t>>;
using Changes = std::vector<std::int16_t>;

// The levels before parts 0 to count - 1, nullopt where not known.
Levels Before(const PartLevels& levels, std::uint64_t count, std::uint64_t from = 0) {
  Levels before;
  for (std::uint64_t k = from; k < from + count; ++k) before.push_back(levels.Before(k));
  return before;
}

const Changes kOpens = {1, 1};          // two blocks opened
const Changes kCloses = {-1, -1, -1};   // three closed: the level stops at 0
const Changes kNone = {};

TEST(PartLevelsTest, LevelsFollowAlongThePartsFound) {
  PartLevels levels(8);
  EXPECT_EQ(Before(levels, 3), (Levels{std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(levels.Found(0, &kOpens));
  EXPECT_EQ(Before(levels, 3), (Levels{0, std::nullopt, std::nullopt}));
  // Found out of order: part 2 waits for part 1.
  EXPECT_FALSE(levels.Found(2, &kCloses));
  EXPECT_EQ(Before(levels, 4), (Levels{0, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(levels.Found(1, &kOpens));
  EXPECT_EQ(Before(levels, 4), (Levels{0, 2, 4, std::nullopt}));
  levels.Found(3, &kCloses);
  levels.Found(4, &kNone);
  EXPECT_EQ(Before(levels, 2, 3), (Levels{1, 0}));
}

TEST(PartLevelsTest, APartWhoseNestingIsNotKnownWaitsToBeSettled) {
  PartLevels levels(8);
  levels.Found(0, &kOpens);
  levels.Found(1, nullptr);  // its level before is known, not the one after
  levels.Found(2, &kOpens);
  EXPECT_EQ(Before(levels, 3), (Levels{0, 2, std::nullopt}));
  levels.Settle(2, 5);  // part 1 formatted: it left level 5
  EXPECT_EQ(Before(levels, 4), (Levels{0, 2, 5, std::nullopt}));
  levels.Found(3, &kNone);
  EXPECT_EQ(levels.Before(3), 7);
}

TEST(PartLevelsTest, ALevelThatProvesWrongIsPutRightWithTheLevelsAfterIt) {
  PartLevels levels(8);
  for (std::uint64_t k = 0; k < 4; ++k) levels.Found(k, &kOpens);
  EXPECT_EQ(Before(levels, 4), (Levels{0, 2, 4, 6}));
  levels.Settle(1, 2);  // as worked out: nothing moves
  EXPECT_EQ(Before(levels, 4), (Levels{0, 2, 4, 6}));
  levels.Settle(2, 1);
  EXPECT_EQ(Before(levels, 4), (Levels{0, 2, 1, 3}));
}

// Settling a part not found yet gives it its level once it is found.
TEST(PartLevelsTest, ASettledPartNotYetFoundTakesItsLevelWhenFound) {
  PartLevels levels(2);
  levels.Found(0, nullptr);
  levels.Settle(1, 3);
  EXPECT_EQ(levels.Before(1), std::nullopt);
  levels.Found(1, &kCloses);
  levels.Found(2, &kNone);  // in the entry part 0 had
  EXPECT_EQ(Before(levels, 2, 1), (Levels{3, 0}));
  EXPECT_EQ(levels.Before(0), std::nullopt);  // gone round the ring
}

}  // namespace
}  // namespace tavlo
