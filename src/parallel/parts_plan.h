#pragma once

#include <cstddef>
#include <cstdint>

namespace tavlo {

/// How a module is cut into parts and formatted.
struct PartsPlan {
  std::size_t partSize = 32 * 1024;  // the bytes of a part, up to where a line begins
  std::size_t workers = 2;           // threads that format parts; with none the module goes in turn
  std::size_t inFlight = 16;         // parts read, formatted or waiting at once, at least 1
  /// The most output a worker keeps of a part; a part that makes more is
  /// formatted in its turn, straight into the output.
  std::size_t outputCap = 1 << 20;
  bool operator==(const PartsPlan&) const = default;
};

/// The plan for a module of `moduleSize` bytes on `processors` processors
/// (those the process may use): no workers (the module goes in one loop)
/// when it is under four parts or on fewer than four processors, where
/// parts do not pay; otherwise a worker for each processor but one, up to
/// 12, and two parts in flight for each, and two more.
PartsPlan PlanParts(std::size_t processors, std::uint64_t moduleSize);

}  // namespace tavlo
