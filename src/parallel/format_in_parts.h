#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/guarded_end.h"
#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "parallel/part_starts.h"
#include "parallel/parts_plan.h"
#include "parallel/write_behind.h"
#include "format/layout.h"
#include "platform/break_trap.h"
#include "platform/file_system.h"

namespace tavlo {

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
///
/// Only the QuickBASIC dialect may be formatted in parts: its nesting is
/// whole in each statement, so a part's changes of level are the same from
/// any level. The QB64 and FreeBASIC rules carry state across lines (a
/// continued statement, a preprocessor branch, a block comment) that a
/// part cut inside it would not see; `settings.dialect` of another dialect
/// throws std::invalid_argument before anything is read or written.
GuardedEnd FormatInParts(const FileAtOffsets& module, LineEnds lineEnds, WriteBehind& behind,
                       const FormatSettings& settings, const BreakTrap& breakTrap, const PartsPlan& plan);

}  // namespace tavlo
