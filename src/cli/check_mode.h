#pragma once

#include "engine/line_loop.h"
#include "cli/options.h"
#include "platform/platform.h"

namespace tavlo {

/// --check and --diff: re-indents each module named by the paths in memory,
/// one at a time, and writes nothing. A directory is walked in sorted order
/// for files whose names end in ".bas" in any case, without following links
/// to directories. Each module that would change is named on standard output
/// (--check) or shown as a unified diff, coloured at a terminal (--diff);
/// then a count such as "1 of 3 modules would change, 1 error". Missing
/// paths, unreadable entries and run-time errors are named on standard
/// error and the rest still checked. Returns 2 after any error, else 1 when
/// a module would change, else 0.
int RunCheck(const Options& options, Platform& platform, LayoutFunction layout);

}  // namespace tavlo
