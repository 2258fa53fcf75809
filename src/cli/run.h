#pragma once

#include <string>
#include <vector>

#include "engine/line_loop.h"
#include "platform/platform.h"

namespace tavlo {

/// Runs TAVLO on the program's arguments (without the program's name) and
/// returns the exit status: the plain command line, or the option form
/// (help, version, the filter, --check, --diff). Statements are laid out by
/// `layout`.
int Run(const std::vector<std::string>& arguments, Platform& platform, LayoutFunction layout = nullptr);

/// The process entry: builds the Linux platform and calls Run.
int Main(int argc, char** argv, LayoutFunction layout = nullptr);

}  // namespace tavlo
