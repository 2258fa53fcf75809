#include "cli/report.h"

#include <cstdio>

namespace tavlo {

std::string ReportText(const RuntimeError& error) {
  // The address names the place that raised the error: segment 0001, the
  // site as offset.
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", 1u, static_cast<unsigned>(error.site()));
  std::string text = "\n";
  text += ErrorText(error.kind());
  text += " in line 0 of module TAVLO    at address ";
  text += address;
  text += '\n';
  return text;
}

}  // namespace tavlo
