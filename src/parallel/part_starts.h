#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/line_reader.h"
#include "platform/file_system.h"

namespace tavlo {

/// The module's line ends as its first CR or LF decides them, looked for in
/// its first `within` bytes; nullopt when none is there, or a Ctrl-Z (the
/// module's end) comes first: "a\r\nb\n" has CR LF ends, "a\x1a\n" none.
std::optional<LineEnds> FirstLineEnds(const FileAtOffsets& module, std::size_t within);

/// Where a part of a module begins: at the first byte of a line, or where
/// the module ends (a Ctrl-Z or the end of the file), which also ends the
/// part before.
struct PartStart {
  std::uint64_t at = 0;
  bool moduleEnds = false;
  bool operator==(const PartStart&) const = default;
};

/// The first place at `from` (at least 2) or after it where a line begins
/// whatever came before it: after a LF, with LF line ends; with CR LF ones,
/// after a CR that does not follow a LF, and after the one LF right behind
/// it. Where the module ends first, at a Ctrl-Z from `from` - 1 on or at the
/// end of the file, that place, with moduleEnds; so too when a line would
/// begin just there. "ab\r\ncd" from 2 gives 4.
PartStart NextPartStart(const FileAtOffsets& module, std::uint64_t from, LineEnds ends);

}  // namespace tavlo
