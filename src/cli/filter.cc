/*
 * Formats a module from standard input into memory and lets it out only at the end. RunFilterOf
 * settles the settings, the name and whether a dialect was chosen; RunFilter then formats, turns a
 * break, UTF-16 text or a guard fault into a status with no output, and writes diagnostics to
 * standard error before the module goes to standard output.
 */
#include "cli/filter.h"

#include <string>

#include "cli/dialect_hint_text.h"
#include "cli/exit_status.h"
#include "cli/module_settings.h"
#include "engine/guarded_format.h"
#include "engine/module_bytes.h"
#include "engine/nesting_report.h"
#include "engine/output_guard.h"

namespace tavlo {
namespace {

int RunFilter(const FormatSettings& settings, const std::string& name, bool dialectChosen, Platform& platform) {
  platform.breakTrap.Arm();
  std::unique_ptr<InputFile> input = platform.files.StandardInput();
  // The output waits until the guard has passed all of it.
  ModuleBytes out;
  NestingReport nesting;
  const GuardedEnd end =
      FormatGuarded(*input, settings, platform.speaker, platform.breakTrap, out, &nesting);
  // Pending is asked as well, so a break that comes after the loop has finished still keeps the
  // output back.
  if (end.end == LoopEnd::Break || platform.breakTrap.Pending()) return kStatusBreak;
  if (end.utf16) {
    platform.console.WriteError("tavlo: " + Utf16RefusalText(name) + "\n");
    return kStatusError;
  }
  if (end.faultLine != 0) {
    platform.console.WriteError(GuardFaultText(end.faultLine, "the module") + "\n");
    return kStatusError;
  }
  // Where the nesting went wrong, as "NAME:LINE: message"; the output holds
  // the markers.
  platform.console.WriteError(DiagnosticLines(name, nesting.problems()));
  if (!nesting.problems().empty() && !dialectChosen && settings.dialect == Dialect::Qb) {
    // Re-indenting changes only blanks, so the output holds the module's words.
    std::string text;
    // The hint is looked for in one unbroken text, so the pieces are joined first; only a module
    // with nesting problems pays for this copy.
    out.ForEachPiece([&](std::string_view piece) { text.append(piece); });
    platform.console.WriteError(DialectHintText(name, text));
  }
  out.ForEachPiece([&](std::string_view piece) { platform.console.Write(piece); });
  return kStatusOk;
}

}  // namespace

int RunFilterOf(const Options& options, Platform& platform) {
  if (!options.stdinFilepath) return RunFilter(options.settings, "-", options.dialect.has_value(), platform);
  const std::string& path = *options.stdinFilepath;
  ConfigFound found;
  if (platform.config != nullptr) found = platform.config->For(path);
  // A broken configuration is only reported: the run goes on with the values that were found.
  if (!found.broken.empty()) platform.console.WriteError("tavlo: " + found.broken + "; it is not used\n");
  const ModuleSettings settings = SettingsFor(options, found, path);
  for (const std::string& problem : settings.unused) {
    platform.console.WriteError("tavlo: " + problem + "; it is not used\n");
  }
  // Qb in the settings does not tell whether anyone asked for it, so the sources are looked at: a
  // dialect named in the options or in the configuration holds back the hint.
  const bool dialectChosen = options.dialect.has_value() || SettingTextsOf(found.values).dialect != nullptr;
  return RunFilter(settings.format, path, dialectChosen, platform);
}

}  // namespace tavlo
