#include "parallel/parts_plan.h"

#include <algorithm>

namespace tavlo {

namespace {

// Parts pay from seven processors on: below that the workers, the loop's
// thread and the writing thread sharing the processors take longer than the
// loop and the writing thread alone (on a 64 MiB module: 15% longer on
// five, as long on six, 8% shorter on seven).
constexpr std::size_t kFewestProcessors = 7;

}  // namespace

PartsPlan PlanParts(std::size_t processors, std::uint64_t moduleSize) {
  PartsPlan plan;
  if (processors < kFewestProcessors || moduleSize < 4 * plan.partSize) {
    plan.workers = 0;
    return plan;
  }
  // The loop's thread and the writing thread do little besides.
  plan.workers = std::min<std::size_t>(processors - 2, 12);
  plan.inFlight = 2 * plan.workers + 2;
  return plan;
}

}  // namespace tavlo
