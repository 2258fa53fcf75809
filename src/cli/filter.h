#pragma once

#include "cli/options.h"
#include "platform/platform.h"

namespace tavlo {

/// The filter: re-indents the module on standard input and writes exactly
/// the bytes its work file would hold to standard output, once it is whole
/// and the output guard has passed it. A fault of the guard writes nothing
/// and says so on standard error. The alarm sounds as in any run. With
/// --stdin-filepath the module takes the settings of that path's
/// configuration (the options typed win) and is named by it in what is
/// said on standard error; else it is "-" and takes the options alone.
/// Nesting errors in a module whose dialect was not chosen, and whose words
/// are another dialect's, bring a hint. Returns the exit status; run-time
/// errors are thrown, with nothing written.
int RunFilterOf(const Options& options, Platform& platform);

}  // namespace tavlo
