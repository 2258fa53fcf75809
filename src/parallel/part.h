#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "parallel/part_starts.h"

namespace tavlo {

/// Where no Ctrl-Z ended the module.
inline constexpr std::uint64_t kNoCtrlZ = std::numeric_limits<std::uint64_t>::max();

/// One part of a module formatted in parts, from its reading to its output.
/// Its stage changes only by the moves below, each from the stages it names;
/// its buffers keep their room from one part to the next that takes its
/// place.
struct Part {
  enum class Stage {
    Reading,     // claimed by a worker: being read, its nesting followed
    Failed,      // its reading threw `error`
    PastEnd,     // the module ended before it
    InTurn,      // to be formatted in its turn, read as it goes
    Waiting,     // read: waits for the level before it
    Formatting,  // being formatted at `formattedAt`
    Formatted,   // `out` and `words` hold its lines at `formattedAt`, up to `error`
  };

  void Claim(std::uint64_t k) {
    index = k;
    stage = Stage::Reading;
    start = end = PartStart{};
    endsModule = false;
    mayHoldMarker = true;
    ctrlZ = kNoCtrlZ;
    error = nullptr;
    bytes.clear();
    changes.clear();
    formattedAt = levelAfter = 0;
    out.clear();
    words.clear();
    lines = faultLine = 0;
  }
  void Fail(std::exception_ptr readError) {
    Move({Stage::Reading}, Stage::Failed);
    error = std::move(readError);
  }
  void FindPastTheEnd() { Move({Stage::Reading}, Stage::PastEnd); }
  void LeaveToItsTurn() { Move({Stage::Reading}, Stage::InTurn); }
  void FinishReading() { Move({Stage::Reading}, Stage::Waiting); }
  void StartFormatting(std::int16_t level) {
    Move({Stage::Waiting}, Stage::Formatting);
    formattedAt = level;
  }
  void FinishFormatting() { Move({Stage::Formatting}, Stage::Formatted); }
  // Its output outgrew the cap, or the memory.
  void GiveUpFormatting() {
    Move({Stage::Formatting}, Stage::InTurn);
    std::string().swap(out);  // give the room back
    words.clear();
  }

  std::uint64_t index = 0;
  Stage stage = Stage::Reading;
  PartStart start, end;
  bool endsModule = false;         // the module ends with the part
  bool mayHoldMarker = true;       // its lines may turn the re-indenting off (not looked through: may)
  std::uint64_t ctrlZ = kNoCtrlZ;  // where the Ctrl-Z among the bytes read stands in the module
  std::exception_ptr error;
  std::string bytes;                  // the part as read
  std::vector<std::int16_t> changes;  // its level changes
  std::int16_t formattedAt = 0;
  std::int16_t levelAfter = 0;
  std::string out;  // the lines with their line ends
  std::vector<std::uint16_t> words;
  std::size_t lines = 0;
  std::size_t faultLine = 0;  // in the part, from 1

 private:
  // A move from a stage not named is a mistake of the program's: it stops
  // at once rather than write what it cannot vouch for.
  void Move(std::initializer_list<Stage> from, Stage to) {
    if (std::find(from.begin(), from.end(), stage) == from.end()) std::terminate();
    stage = to;
  }
};

}  // namespace tavlo
