#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "engine/open_files.h"
#include "platform/platform.h"

namespace tavlo {

/// Re-indents NAME.BAS in place: writes NAME.@$@, then deletes NAME.BAK and
/// renames NAME.BAS to NAME.BAK and NAME.@$@ to NAME.BAS. When the output
/// guard refuses a line, nothing is renamed: the work file is removed, the
/// fault is named on the screen and the status is 2. Returns the exit
/// status; run-time errors are thrown.
int FormatInPlace(const CommandLine& commandLine, Platform& platform, OpenFiles& files);

}  // namespace tavlo
