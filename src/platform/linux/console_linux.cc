/*
 * Sends a run's text to two descriptors and waits for a key on a third. Output for a terminal goes
 * straight to Emit; other output collects in buffer_ and reaches Emit in blocks. Emit stops
 * writing after the first failure or once the output is closed, and CloseOutput returns that
 * failure as text, or an empty string.
 */
#include "platform/linux/console_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "platform/linux/full_write_linux.h"

namespace tavlo {

LinuxConsole::LinuxConsole(int outFd, int errFd, int inFd, bool outFailed)
    : outFd_(outFd),
      errFd_(errFd),
      inFd_(inFd),
      outTerminal_(!outFailed && isatty(outFd) == 1),
      inTerminal_(isatty(inFd) == 1),
      outFailed_(outFailed),
      outError_(outFailed ? EBADF : 0) {
  // Output known to have failed gets a buffer too, as outTerminal_ is then false; Write uses
  // buffer_ without a null check.
  if (!outTerminal_) buffer_ = std::make_unique<OutputBuffer>();
}

LinuxConsole::~LinuxConsole() { Flush(); }

void LinuxConsole::Emit(std::string_view bytes) {
  if (outFailed_ || outClosed_ || bytes.empty()) return;
  if (const int error = WriteFully(outFd_, bytes); error != 0) {
    outFailed_ = true;
    outError_ = error;
  }
}

void LinuxConsole::Write(std::string_view bytes) {
  if (outTerminal_) {
    Emit(bytes);
    return;
  }
  buffer_->Put(bytes, [this](std::string_view block) { Emit(block); });
}

void LinuxConsole::WriteError(std::string_view bytes) {
  // Nothing is left to tell the user when standard error fails too.
  WriteFully(errFd_, bytes);
}

void LinuxConsole::Flush() {
  if (buffer_) buffer_->Flush([this](std::string_view block) { Emit(block); });
}

std::string LinuxConsole::CloseOutput() {
  // Must come before outClosed_ is set, since Emit drops bytes after that.
  Flush();
  if (!outClosed_) {
    outClosed_ = true;
    // After EINTR Linux has closed the descriptor all the same.
    if (close(outFd_) != 0 && errno != EINTR && !outFailed_) {
      outFailed_ = true;
      outError_ = errno;
    }
  }
  return outFailed_ ? std::string(std::strerror(outError_)) : std::string();
}

void LinuxConsole::ClearScreen() {
  if (outTerminal_) Emit("\x1b[2J\x1b[H");
}

void LinuxConsole::WaitForKey() {
  tcflush(inFd_, TCIFLUSH);
  termios saved{};
  const bool haveMode = tcgetattr(inFd_, &saved) == 0;
  if (haveMode) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // VMIN 1 with VTIME 0 makes the read wait for one byte without a time limit.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inFd_, TCSANOW, &raw);
  }
  char key;
  // A signal restarts the wait; end of input or another error ends it.
  while (read(inFd_, &key, 1) < 0 && errno == EINTR) {
  }
  if (haveMode) tcsetattr(inFd_, TCSANOW, &saved);
}

}  // namespace tavlo
