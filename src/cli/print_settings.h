#pragma once

#include "cli/options.h"
#include "platform/platform.h"

namespace tavlo {

/// --print-settings PATH: each setting that a module at PATH would be
/// re-indented with, one a line, by the name its .editorconfig gives it,
/// with where it comes from: "indent_size = 2 (/p/.editorconfig:4)",
/// "tavlo_dialect = fb (command line)", "tavlo_style = classic (default)".
/// A configuration that cannot be used is named on standard error, as
/// --check names it. Returns the exit status.
int PrintSettings(const Options& options, Platform& platform);

}  // namespace tavlo
