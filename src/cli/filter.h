#pragma once

#include "format/layout.h"
#include "platform/platform.h"

namespace tavlo {

/// The filter: re-indents the module on standard input and writes exactly
/// the bytes its work file would hold to standard output, once it is whole
/// and the output guard has passed it. A fault of the guard writes nothing
/// and says so on standard error. The alarm sounds as in any run. Returns
/// the exit status; run-time errors are thrown, with nothing written.
int RunFilter(const FormatSettings& settings, Platform& platform);

}  // namespace tavlo
