#pragma once

#include <memory>
#include <string>

#include "driver/command_line.h"
#include "driver/line_loop.h"
#include "platform/platform.h"

namespace tavlo {

/// Exit statuses of a run.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusWouldChange = 1;
inline constexpr int kStatusError = 2;
inline constexpr int kStatusBreak = 130;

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

/// What the run says when `changed` (the module or the work file) was
/// changed by someone else while the run had it, so nothing was renamed.
std::string ChangedDuringTheRunText(const std::string& changed, const std::string& sourceName);

/// Re-indents NAME.BAS in place: writes NAME.@$@, then deletes NAME.BAK and
/// renames NAME.BAS to NAME.BAK and NAME.@$@ to NAME.BAS. When the output
/// guard refuses a line, nothing is renamed: the work file is removed, the
/// fault is named on the screen and the status is 2. Returns the exit
/// status; run-time errors are thrown.
int FormatInPlace(const CommandLine& commandLine, Platform& platform, OpenFiles& files,
                  LayoutFunction layout = nullptr);

}  // namespace tavlo
