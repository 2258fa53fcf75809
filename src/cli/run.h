#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tavlo {

/// Runs TAVLO on the program's arguments (without the program's name) and
/// returns the exit status: the plain command line, or the option form
/// (help, version, the filter, --check, --diff, --write, --lsp).
int Run(const std::vector<std::string>& arguments, Platform& platform);

/// The process entry: builds the platform of the system the program is
/// built for (main_linux.cc on Linux) and calls Run.
int Main(int argc, char** argv);

}  // namespace tavlo
