#pragma once

#include <cstddef>

#include "engine/line_loop.h"

namespace tavlo {

/// How a guarded formatting ended, in one loop or in parts: the loop's end
/// and the first source line (from 1) whose output the guard refused, 0
/// when it refused none.
struct GuardedEnd {
  LoopEnd end = LoopEnd::Finished;
  std::size_t faultLine = 0;
  /// The module begins with a UTF-16 byte order mark: nothing was
  /// formatted, and nothing of it may be written.
  bool utf16 = false;
};

}  // namespace tavlo
