#pragma once

#include <string>
#include <string_view>

#include "format/layout.h"
#include "platform/speaker.h"

namespace tavlo {

/// Re-indents a whole module held in memory and returns exactly the bytes
/// the work file would hold, in the module's own line ends. Run-time errors
/// are thrown as in a run on files. The alarm goes to `speaker`.
std::string FormatModuleText(std::string_view source, const FormatSettings& settings, Speaker& speaker);

/// The same without a speaker.
std::string FormatModuleText(std::string_view source, const FormatSettings& settings);

}  // namespace tavlo
