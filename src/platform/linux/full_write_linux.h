#pragma once

#include <string_view>

namespace tavlo {

/// Writes all of `bytes` to `fd`, going on after short writes and signals.
/// Returns 0, or the errno of the write that failed. A pipe that nobody reads
/// any more fails with EPIPE instead of ending the process through SIGPIPE.
int WriteFully(int fd, std::string_view bytes);

}  // namespace tavlo
