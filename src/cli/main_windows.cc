#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/run.h"
#include "platform/windows/break_trap_windows.h"
#include "platform/windows/console_windows.h"
#include "platform/windows/editorconfig_windows.h"
#include "platform/windows/file_system_windows.h"
#include "platform/windows/git_ignore_windows.h"
#include "platform/windows/message_channel_windows.h"
#include "platform/windows/names_windows.h"
#include "platform/windows/speaker_windows.h"
#include "platform/worker_thread.h"

namespace tavlo {

namespace {

// The words of the command line as Windows gives them (UTF-16, whatever
// the code page), in UTF-8, with "\" read as the "/" between the parts of
// a path: on Windows it is no character of a name.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::string word = Utf8Of(words[i]);
    for (char& c : word) {
      if (c == '\\') c = '/';
    }
    arguments.push_back(std::move(word));
  }
  LocalFree(words);
  return arguments;
}

}  // namespace

int Main(int, char**) {
  // No dialog box of the system stops a run that meets a drive without a
  // disk or a fault: the run reports it itself.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  PrepareForThreads();
  const std::vector<std::string> arguments = Arguments();
  WindowsConsole console;
  WindowsFileSystem files([&console](const std::string& problem) { console.WriteError("tavlo: " + problem + "\n"); });
  WindowsBreakTrap breakTrap;
  std::unique_ptr<Speaker> speaker = MakeWindowsSpeaker();
  EditorConfigFiles config;
  WindowsMessageChannel messages;
  GitIgnoreRules ignores;
  Platform platform{console, files, *speaker, breakTrap, &config, ProcessorCount(), &messages, &ignores};
  return Run(arguments, platform);
}

}  // namespace tavlo
