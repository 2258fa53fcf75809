/*
 * Checks PlanParts against a table of processor counts and module sizes, including both sides of
 * the four-part threshold.
 */
#include "parallel/parts_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlo {
namespace {

TEST(PartsPlanTest, PartsOnlyForLargeModulesWithProcessorsToSpare) {
  // Read from a default plan, so the threshold rows follow the part size.
  constexpr std::uint64_t kPart = PartsPlan{}.partSize;
  struct Case {
    std::size_t processors;
    std::uint64_t size;
    std::size_t workers;
    std::size_t inFlight;
  };
  // Rows with workers expect one fewer than the processors, up to 12, and twice that plus two in
  // flight: 7 processors give 6 and 14.
  const Case cases[] = {
      {1, 1 << 30, 0, 16},      // one loop: the in-flight figure goes unused
      {2, 1 << 30, 0, 16},
      {3, 1 << 30, 0, 16},      // too few processors for parts to pay
      {4, 4 * kPart - 1, 0, 16},
      {4, 4 * kPart, 3, 8},
      {7, 1 << 30, 6, 14},
      {8, 1 << 30, 7, 16},
      {13, 1 << 30, 12, 26},
      {64, 1 << 30, 12, 26},    // no more than 12 workers
      {0, 1 << 30, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.size) + " bytes");
    const PartsPlan plan = PlanParts(c.processors, c.size);
    EXPECT_EQ(plan.workers, c.workers);
    EXPECT_EQ(plan.inFlight, c.inFlight);
    EXPECT_EQ(plan.partSize, kPart);
    EXPECT_EQ(plan.outputCap, PartsPlan{}.outputCap);
  }
}

}  // namespace
}  // namespace tavlo
