#include "parallel/parts_plan.h"

#include <algorithm>

namespace tavlo {

namespace {

// Parts pay from four processors on: below that the workers, the loop's
// thread and the writing thread sharing the processors take longer than the
// loop and the writing thread alone (on a 64 MiB module: 20% longer on
// three, 14% shorter on four, 30% on five, 40% on six).
constexpr std::size_t kFewestProcessors = 4;

}  // namespace

PartsPlan PlanParts(std::size_t processors, std::uint64_t moduleSize) {
  PartsPlan plan;
  if (processors < kFewestProcessors || moduleSize < 4 * plan.partSize) {
    plan.workers = 0;
    return plan;
  }
  // The loop's thread and the writing thread do little besides, so little
  // that a worker on every processor but one is faster than one fewer (9%
  // on eight).
  plan.workers = std::min<std::size_t>(processors - 1, 12);
  plan.inFlight = 2 * plan.workers + 2;
  return plan;
}

}  // namespace tavlo
