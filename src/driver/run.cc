/*
 * Turns one run of the program into its exit status. The arguments become a command line, which
 * either shows the usage text or formats in place, and a run-time error or exhausted memory
 * becomes a printed report. The open files live outside the guarded step, so the error path and
 * the final cleanup can both close them.
 */
#include "driver/run.h"

#include <new>

#include "driver/command_line.h"
#include "driver/in_place.h"
#include "driver/report.h"

namespace tavlo {
namespace {

int EndWithReport(const RuntimeError& error, Platform& platform, OpenFiles& files) {
  Console& console = platform.console;
  console.Write(ReportText(error));
  files.CloseQuietly();
  console.Flush();
  // A run with redirected input or output must not stop to wait for a key.
  if (console.StdinIsTerminal() && console.StdoutIsTerminal()) {
    console.Write("\n");
    console.Write(kHitAnyKey);
    console.Flush();
    console.WaitForKey();
    console.Write("\n");
  }
  return kStatusError;
}

int RunGuarded(const std::vector<std::string>& arguments, Platform& platform, OpenFiles& files) {
  try {
    const CommandLine commandLine = ParseCommandLine(ArgumentText(arguments));
    if (commandLine.showUsage) {
      platform.console.ClearScreen();
      platform.console.Write(UsageText());
      return kStatusOk;
    }
    return FormatInPlace(commandLine, platform, files);
  } catch (const RuntimeError& error) {
    return EndWithReport(error, platform, files);
  } catch (const std::bad_alloc&) {
    // Reported through the same path as a run-time error.
    return EndWithReport(RuntimeError(ErrorKind::OutOfStringSpace, ErrorSite::OutOfMemory), platform, files);
  }
}

}  // namespace

int Run(const std::vector<std::string>& arguments, Platform& platform) {
  OpenFiles files;
  const int status = RunGuarded(arguments, platform, files);
  files.CloseQuietly();
  platform.speaker.Silence();
  platform.console.Flush();
  return status;
}

}  // namespace tavlo
