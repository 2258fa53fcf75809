#include "platform/linux/message_channel_linux.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace tavlo {
namespace {

// Writes `bytes` whole, going on after short writes and signals; false at
// the first write that fails or takes nothing.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

MessageChannel::Wait LinuxMessageChannel::WaitForInput(int milliseconds) {
  pollfd wait{input_, POLLIN, 0};
  const int ready = poll(&wait, 1, milliseconds);
  if (ready < 0 && errno == EINTR) return Wait::Interrupted;
  return ready == 0 ? Wait::Quiet : Wait::Ready;
}

long LinuxMessageChannel::Read(char* buffer, std::size_t size) {
  const ssize_t got = read(input_, buffer, size);
  if (got < 0 && errno == EINTR) return kInterrupted;
  return got < 0 ? 0 : static_cast<long>(got);
}

bool LinuxMessageChannel::Write(std::string_view bytes) { return WriteAll(output_, bytes); }

void LinuxMessageChannel::WriteError(std::string_view bytes) { WriteAll(error_, bytes); }

}  // namespace tavlo
