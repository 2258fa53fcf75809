#pragma once

#include <cstdint>

namespace tavlo {

/// Where WriteBehind's output guard checks the lines, and so what the loop's
/// source lines become. One of these at a time; a run starts in the first
/// three (GuardModeAtStart) and may go to the last once, before anything is
/// written (GuardModeLeftToCaller).
enum class GuardMode : std::uint8_t {
  /// On the loop's thread, each line as it is recorded against the source
  /// line the loop is reading: the writer is the loop's own thread.
  AsRecorded,
  /// On the writing thread, against its own second reading of the module:
  /// only the places of the source lines are recorded.
  WriterReadsAgain,
  /// On the writing thread, against the source lines recorded with the
  /// lines.
  WriterFromRecords,
  /// Not at all: the caller checked the lines before they came.
  ByCaller,
};

/// The mode a WriteBehind starts in: its writer is the loop's own thread,
/// or a thread of its own that has a second reading of the module or not.
constexpr GuardMode GuardModeAtStart(bool writerIsLoopThread, bool hasSecondReading) {
  if (writerIsLoopThread) return GuardMode::AsRecorded;
  return hasSecondReading ? GuardMode::WriterReadsAgain : GuardMode::WriterFromRecords;
}

/// The mode after the caller takes the checks over: from any mode, none.
constexpr GuardMode GuardModeLeftToCaller(GuardMode) { return GuardMode::ByCaller; }

/// True when the writing thread checks the lines of each stretch it
/// carries out.
constexpr bool WriterChecks(GuardMode mode) {
  return mode == GuardMode::WriterReadsAgain || mode == GuardMode::WriterFromRecords;
}

/// True when the source lines' bytes go across in the stretches.
constexpr bool RecordsSourceBytes(GuardMode mode) { return mode == GuardMode::WriterFromRecords; }

}  // namespace tavlo
