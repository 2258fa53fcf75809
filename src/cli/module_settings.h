#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "format/layout.h"
#include "platform/project_config.h"

namespace tavlo {

/// The settings one module is re-indented with.
struct ModuleSettings {
  FormatSettings format;  ///< the dialect among them
  /// Values of the configuration that could not be used, each named in one
  /// line such as "indent_size = wide (for src/A.BAS) is no number".
  std::vector<std::string> unused;
};

/// The settings for the module `path` that the configuration `found` gives:
/// `indent_size` (or, when it is "tab", `tab_width`) the indentation,
/// `tavlo_first_tab` the first tab, both read as the command line reads its
/// numbers, and `tavlo_dialect` the dialect; what the options give
/// explicitly wins, and what neither gives is the default.
ModuleSettings SettingsFor(const Options& options, const ConfigFound& found, const std::string& path);

}  // namespace tavlo
