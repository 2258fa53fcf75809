#pragma once

#include <string>
#include <vector>

#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "platform/in_memory.h"

namespace tavlo {

/// A module of LF lines.
inline std::string Lf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

/// Laid-out lines in short, each ended by LF: "8|x = 1" is 8 spaces and
/// "x = 1", "M" the nesting marker; a line with no "|" within its first
/// four bytes stands as it is.
inline std::string Want(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    const std::size_t bar = line.find('|');
    if (line == "M") {
      out += std::string(kNestingMarker);
    } else if (bar == std::string::npos || bar == 0 || bar > 3) {
      out += line;
    } else {
      out += std::string(std::stoul(line.substr(0, bar)), ' ') + line.substr(bar + 1);
    }
    out += "\n";
  }
  return out;
}

/// `source` re-indented through the guarded road, and the line of the
/// guard's first fault (0 when it finds none).
struct GuardedText {
  std::string text;
  std::size_t faultLine = 0;
};
inline GuardedText FormatGuardedText(const std::string& source, const FormatSettings& settings) {
  BytesInput input(source);
  SilentSpeaker speaker;
  NoBreakTrap noBreak;
  GuardedText out;
  out.faultLine = FormatGuarded(input, settings, speaker, noBreak, out.text).faultLine;
  return out;
}

}  // namespace tavlo
