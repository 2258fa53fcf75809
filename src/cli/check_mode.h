#pragma once

#include "cli/options.h"
#include "platform/platform.h"

namespace tavlo {

/// --check, --diff and --write: re-indents each module named by the paths
/// in memory. A directory is walked in sorted order for files whose names
/// end in ".bas", ".bi" or ".bm" in any case, without following links to
/// directories, passing over hidden names, what --exclude matches and what
/// the platform's ignore rules leave out (ModuleWalk).
/// Each module has the settings of its project's configuration, where the
/// platform has one, less those the options give.
///
/// --check names each module that would change on standard output, --diff
/// shows it as a unified diff, coloured at a terminal; then a count such as
/// "1 of 3 modules would change, 1 error". Nothing is written. --write puts
/// each module that would change in its place as the in-place run does,
/// under the module's lock, through the work file PATH.@$@ beside it, with
/// the same checks, and without a backup unless asked; it names each one,
/// then "1 of 3 modules re-indented". A module that needs no change is not
/// touched. With --quiet only the diffs go to standard output.
///
/// Up to options.jobs modules (one per processor by default) are read and
/// re-indented at once, and what is said about them comes in the order of
/// the walk, as one at a time. Missing paths, unreadable entries, a module
/// that is busy or changed during the run, and run-time errors are named
/// on standard error, and the rest still done. Returns 2 after any error,
/// else 1 when --check or --diff found a module that would change, else 0;
/// 130 after a break in --write.
int RunOnModules(const Options& options, Platform& platform);

}  // namespace tavlo
