#include <csignal>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/break_trap_linux.h"
#include "platform/console_linux.h"
#include "platform/file_system_linux.h"
#include "platform/speaker_linux.h"
#include "platform/worker_thread.h"

namespace tavlo {

int Main(int argc, char** argv, LayoutFunction layout) {
  // A closed standard output must not end the run half way: the screen only
  // echoes what goes to the work file.
  std::signal(SIGPIPE, SIG_IGN);
  PrepareForThreads();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  LinuxConsole console;
  LinuxFileSystem files;
  LinuxBreakTrap breakTrap;
  std::unique_ptr<Speaker> speaker = MakeLinuxSpeaker();
  Platform platform{console, files, *speaker, breakTrap};
  return Run(arguments, platform, layout);
}

}  // namespace tavlo
