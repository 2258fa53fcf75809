#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "parallel/write_behind.h"
#include "format/layout.h"
#include "platform/break_trap.h"
#include "platform/file_system.h"

namespace tavlo {

/// The module's line ends as its first CR or LF decides them, looked for in
/// its first `within` bytes; nullopt when none is there, or a Ctrl-Z (the
/// module's end) comes first.
std::optional<LineEnds> FirstLineEnds(const FileAtOffsets& module, std::size_t within);

/// Where a part of a module begins: at the first byte of a line, or where
/// the module ends (a Ctrl-Z or the end of the file), which also ends the
/// part before.
struct PartStart {
  std::uint64_t at = 0;
  bool moduleEnds = false;
};

/// The first place at `from` (at least 2) or after it where a line begins
/// whatever came before it: after a LF, with LF line ends; with CR LF ones,
/// after a CR that does not follow a LF, and after the one LF right behind
/// it. Where the module ends first, at a Ctrl-Z from `from` - 1 on or at the
/// end of the file, that place, with moduleEnds; so too when a line would
/// begin just there.
PartStart NextPartStart(const FileAtOffsets& module, std::uint64_t from, LineEnds ends);

/// How a module is cut into parts and formatted.
struct PartsPlan {
  std::size_t partSize = 32 * 1024;  // the bytes of a part, up to where a line begins
  std::size_t workers = 2;           // threads that format parts; with none the module goes in turn
  std::size_t inFlight = 16;         // parts read, formatted or waiting at once, at least 1
  /// The most output a worker keeps of a part; a part that makes more is
  /// formatted in its turn, straight into the output.
  std::size_t outputCap = 1 << 20;
};

/// How formatting in parts ended, and the first line (from 1) of the module
/// whose output was wrong, 0 for none.
struct PartsEnd {
  LoopEnd end = LoopEnd::Finished;
  std::size_t faultLine = 0;
};

/// Formats the module, whose line ends are `lineEnds`, into `behind` (which
/// leaves the guard to its caller), exactly as FormatLines does from its
/// first line to its last and the bytes after its Ctrl-Z, and checks each
/// line as the output guard does against a second reading of its part, and
/// those bytes against a second reading of them.
///
/// The module is cut where lines begin into parts of about plan.partSize
/// bytes. Workers read each part twice, follow its nesting from level 0
/// (that needs no level: a part's statements move the level the same way
/// whatever level it starts at) and, once the level before the part follows
/// from the parts before it, format it with that level into a buffer of its
/// own and check it. The parts go into `behind` in order. A part formatted
/// at a level that proves wrong, or whose output outgrew its buffer, is
/// formatted again in its turn with the right level, straight into
/// `behind`. A break recorded by `breakTrap` ends the run before the next
/// part, or inside a part formatted in its turn. A run-time error is thrown
/// after the lines before it have gone into `behind`.
PartsEnd FormatInParts(const FileAtOffsets& module, LineEnds lineEnds, WriteBehind& behind,
                       const FormatSettings& settings, const BreakTrap& breakTrap, const PartsPlan& plan);

}  // namespace tavlo
