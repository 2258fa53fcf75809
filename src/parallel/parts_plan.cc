#include "parallel/parts_plan.h"

#include <algorithm>

namespace tavlo {

PartsPlan PlanParts(std::size_t processors, std::uint64_t moduleSize) {
  PartsPlan plan;
  if (processors < 4 || moduleSize < 4 * plan.partSize) {
    plan.workers = 0;
    return plan;
  }
  // The loop's thread and the writing thread do little besides.
  plan.workers = std::min<std::size_t>(processors - 2, 12);
  plan.inFlight = 2 * plan.workers + 2;
  return plan;
}

}  // namespace tavlo
