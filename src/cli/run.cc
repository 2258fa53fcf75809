#include "cli/run.h"

#include <algorithm>
#include <new>
#include <string>

#include "cli/check_mode.h"
#include "cli/command_line.h"
#include "cli/filter.h"
#include "cli/in_place.h"
#include "cli/options.h"
#include "cli/print_settings.h"
#include "cli/report.h"
#include "format/words.h"
#include "lsp/stdio_server.h"

namespace tavlo {
namespace {

// Where the run-time error report goes: the screen of the plain command
// line, or standard error in the option form, whose standard output carries
// a module, names or a diff.
enum class ReportTo { Screen, StandardError };

int EndWithReport(const RuntimeError& error, Platform& platform, OpenFiles& files, ReportTo reportTo) {
  Console& console = platform.console;
  if (reportTo == ReportTo::StandardError) {
    files.CloseQuietly();
    console.WriteError(ReportText(error));
    return kStatusError;
  }
  console.Write(ReportText(error));
  files.CloseQuietly();
  console.Flush();
  if (console.StdinIsTerminal() && console.StdoutIsTerminal()) {
    console.Write("\n");
    console.Write(kHitAnyKey);
    console.Flush();
    console.WaitForKey();
    console.Write("\n");
  }
  return kStatusError;
}

int RunOptionForm(const Options& options, Platform& platform) {
  switch (options.mode) {
    case OptionMode::Help:
      platform.console.Write(HelpText());
      return kStatusOk;
    case OptionMode::Version:
      platform.console.Write(VersionText());
      return kStatusOk;
    case OptionMode::Filter:
      return RunFilterOf(options, platform);
    case OptionMode::PrintSettings:
      return PrintSettings(options, platform);
    case OptionMode::Check:
    case OptionMode::Diff:
    case OptionMode::Write:
      return RunOnModules(options, platform);
    case OptionMode::Lsp:
      // A platform without the server's streams has no client to serve.
      if (platform.messages == nullptr) {
        platform.console.WriteError("tavlo: --lsp: this platform has no streams for a language server\n");
        return kStatusError;
      }
      return RunLanguageServer(platform.config, *platform.messages);
    case OptionMode::Mistake:
      break;
  }
  platform.console.WriteError(options.mistake + "\n");
  return kStatusError;
}

// True when the word names a file ending in .bas, .bi or .bm, in any case,
// that is there to be read (its name too found in any case): a second module, as a shell's `*.bas` gives it.
bool NamesAModule(const std::string& word, Platform& platform) {
  const std::string_view dot = std::string_view(word).substr(std::min(word.size(), word.rfind('.')));
  const Text extension = upper(dot);
  if (extension != ".BAS" && extension != ".BI" && extension != ".BM") return false;
  // Found as the plain command line finds its module: in any case.
  return platform.files.OpenRegular(platform.files.Resolve(word)) != nullptr;
}

// The plain command line takes one module; a second or third word that is
// a module of its own would otherwise be read as a number, and the others
// left as they are without a word.
bool NamesSeveralModules(const std::vector<std::string>& arguments, Platform& platform) {
  const std::string text = JoinedArguments(arguments);
  std::string_view rest = text;
  NextWord(rest, " ,");
  for (int i = 0; i < 2 && !rest.empty(); ++i) {
    if (NamesAModule(std::string(NextWord(rest, " ,")), platform)) return true;
  }
  return false;
}

int RunGuarded(const std::vector<std::string>& arguments, Platform& platform, OpenFiles& files) {
  const ReportTo reportTo = IsOptionForm(arguments) ? ReportTo::StandardError : ReportTo::Screen;
  try {
    if (reportTo == ReportTo::StandardError) return RunOptionForm(ParseOptions(arguments), platform);
    if (NamesSeveralModules(arguments, platform)) {
      platform.console.WriteError(
          "tavlo: one module at a time; tavlo --write NAME... re-indents several\n");
      return kStatusError;
    }
    const CommandLine commandLine = ParseCommandLine(ArgumentText(arguments));
    if (commandLine.showUsage) {
      platform.console.ClearScreen();
      platform.console.Write(UsageText());
      return kStatusOk;
    }
    return FormatInPlace(commandLine, platform, files);
  } catch (const RuntimeError& error) {
    return EndWithReport(error, platform, files, reportTo);
  } catch (const std::bad_alloc&) {
    return EndWithReport(RuntimeError(ErrorKind::OutOfStringSpace, ErrorSite::OutOfMemory), platform, files,
                         reportTo);
  }
}

}  // namespace

int Run(const std::vector<std::string>& arguments, Platform& platform) {
  OpenFiles files;
  int status = RunGuarded(arguments, platform, files);
  files.CloseQuietly();
  platform.speaker.Silence();
  if (!IsOptionForm(arguments)) {
    // The screen only echoes the work file: a screen that cannot be written
    // takes nothing from the run.
    platform.console.Flush();
    return status;
  }
  // In the option forms standard output carries what was asked for; output
  // that did not all go out is a failure, so that `tavlo - < in > out && mv
  // out in` cannot put a short copy in the module's place.
  if (const std::string failure = platform.console.CloseOutput(); !failure.empty()) {
    platform.console.WriteError("tavlo: cannot write standard output: " + failure + "\n");
    if (status != kStatusBreak) status = kStatusError;
  }
  return status;
}

}  // namespace tavlo
