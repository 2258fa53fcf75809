#include "cli/filter.h"

#include <string>

#include "engine/guarded_format.h"
#include "engine/module_bytes.h"
#include "engine/nesting_report.h"
#include "cli/exit_status.h"
#include "engine/output_guard.h"

namespace tavlo {

int RunFilter(const FormatSettings& settings, Platform& platform) {
  platform.breakTrap.Arm();
  std::unique_ptr<InputFile> input = platform.files.StandardInput();
  // The output waits until the guard has passed all of it.
  ModuleBytes out;
  NestingReport nesting;
  const GuardedEnd end =
      FormatGuarded(*input, settings, platform.speaker, platform.breakTrap, out, &nesting);
  if (end.end == LoopEnd::Break || platform.breakTrap.Pending()) return kStatusBreak;
  if (end.utf16) {
    platform.console.WriteError("tavlo: " + Utf16RefusalText("-") + "\n");
    return kStatusError;
  }
  if (end.faultLine != 0) {
    platform.console.WriteError(GuardFaultText(end.faultLine, "the module") + "\n");
    return kStatusError;
  }
  // Where the nesting went wrong, as "-:LINE: message" (the module came on
  // standard input); the output holds the markers.
  platform.console.WriteError(DiagnosticLines("-", nesting.problems()));
  out.ForEachPiece([&](std::string_view piece) { platform.console.Write(piece); });
  return kStatusOk;
}

}  // namespace tavlo
