#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cli/run.h"
#include "platform/linux/break_trap_linux.h"
#include "platform/linux/console_linux.h"
#include "platform/linux/editorconfig_linux.h"
#include "platform/linux/file_system_linux.h"
#include "platform/linux/git_ignore_linux.h"
#include "platform/linux/message_channel_linux.h"
#include "platform/linux/speaker_linux.h"
#include "platform/worker_thread.h"

namespace tavlo {

namespace {

// Gives each of the standard descriptors that the process was started
// without a stand-in on /dev/null, so that no file the run opens can take
// its number (the screen's echo would be written into the work file).
// Returns whether standard output was one of them.
bool HoldStandardDescriptors() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) outputClosed = true;
    const int held = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
  return outputClosed;
}

}  // namespace

int Main(int argc, char** argv) {
  const bool outputClosed = HoldStandardDescriptors();
  // A closed pipe on standard output shows as a failed write, not a signal
  // that ends the run half way.
  std::signal(SIGPIPE, SIG_IGN);
  PrepareForThreads();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  LinuxConsole console(1, 2, 0, outputClosed);
  LinuxFileSystem files;
  LinuxBreakTrap breakTrap;
  std::unique_ptr<Speaker> speaker = MakeLinuxSpeaker();
  EditorConfigFiles config;
  LinuxMessageChannel messages(0, 1, 2);
  GitIgnoreRules ignores;
  Platform platform{console, files, *speaker, breakTrap, &config, ProcessorCount(), &messages, &ignores};
  return Run(arguments, platform);
}

}  // namespace tavlo
