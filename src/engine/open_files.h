#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavlo {

/// The files a run has open. They belong to the caller of the run, outside
/// its error handling, so that a run-time error report is written before
/// they are flushed and closed.
struct OpenFiles {
  std::unique_ptr<InputFile> source;
  std::unique_ptr<OutputFile> work;
  std::string workBuffer;  ///< lines not yet written to the work file

  /// Writes out the buffered lines.
  void FlushWork();
  /// Flushes and closes whatever is open; errors are not reported.
  void CloseQuietly() noexcept;
};

}  // namespace tavlo
