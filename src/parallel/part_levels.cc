#include "parallel/part_levels.h"

#include <algorithm>

#include "engine/line_loop.h"

namespace tavlo {

PartLevels::PartLevels(std::size_t ring) : entries_(std::max<std::size_t>(ring, 1)) {}

bool PartLevels::Found(std::uint64_t k, const std::vector<std::int16_t>* changes) {
  Entry& entry = At(k);
  entry.part = k;
  entry.changes = changes;
  entry.level.reset();
  return Advance();
}

std::optional<std::int16_t> PartLevels::Before(std::uint64_t k) const {
  const Entry& entry = At(k);
  if (entry.part != k) return std::nullopt;
  return entry.level;
}

void PartLevels::Settle(std::uint64_t k, std::int16_t level) {
  if (frontier_ > k && Before(k) == level) return;  // as worked out
  for (Entry& entry : entries_) {
    if (entry.part != kNone && entry.part > k) entry.level.reset();
  }
  frontier_ = k;
  frontierLevel_ = level;
  Advance();
}

// Moves the first part whose level after is not known on, as far as the
// parts' level changes carry it.
bool PartLevels::Advance() {
  bool known = false;
  for (;;) {
    Entry& entry = At(frontier_);
    if (entry.part != frontier_) return known;
    entry.level = frontierLevel_;
    known = true;
    if (entry.changes == nullptr) return known;
    frontierLevel_ = LevelAfter(frontierLevel_, *entry.changes);
    ++frontier_;
  }
}

}  // namespace tavlo
