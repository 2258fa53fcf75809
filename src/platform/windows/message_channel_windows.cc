/*
 * Carries bytes over the three standard handles of the process, taken once in the constructor and
 * not closed here. A caller waits with WaitForInput and then calls Read. Ready means only that
 * Read will have an answer, which may be the end of the input.
 */
#include "platform/windows/message_channel_windows.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/break_trap_windows.h"

namespace tavlo {
namespace {

// WriteFile may take fewer bytes than asked, so the rest is sent again until none is left. A write
// of zero bytes counts as failure, or the loop could run forever.
bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle, bytes.data(), ask, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

WindowsMessageChannel::WindowsMessageChannel()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      error_(GetStdHandle(STD_ERROR_HANDLE)) {}

MessageChannel::Wait WindowsMessageChannel::WaitForInput(int milliseconds) {
  const DWORD type = GetFileType(input_);
  if (type == FILE_TYPE_PIPE) {
    // A negative wait counts as 0, which still looks at the pipe once before answering Quiet.
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
    for (;;) {
      DWORD available = 0;
      // A pipe whose writer has gone fails here: the read tells the end.
      if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) || available > 0) return Wait::Ready;
      if (WindowsBreakSeen()) return Wait::Interrupted;
      if (GetTickCount64() >= until) return Wait::Quiet;
      // PeekNamedPipe returns at once, so the pause keeps the loop from using up a processor.
      Sleep(5);
    }
  }
  if (type == FILE_TYPE_CHAR) {
    const DWORD waited = WaitForSingleObject(input_, static_cast<DWORD>(std::max(milliseconds, 0)));
    return waited == WAIT_TIMEOUT ? Wait::Quiet : Wait::Ready;
  }
  return Wait::Ready;
}

long WindowsMessageChannel::Read(char* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!ReadFile(input_, buffer, ask, &got, nullptr)) {
    // An aborted read is no end of input. Other failures, such as a pipe whose writer has closed
    // it, read as the end.
    return GetLastError() == ERROR_OPERATION_ABORTED ? kInterrupted : 0;
  }
  return static_cast<long>(got);
}

bool WindowsMessageChannel::Write(std::string_view bytes) { return WriteAll(output_, bytes); }

void WindowsMessageChannel::WriteError(std::string_view bytes) { WriteAll(error_, bytes); }

}  // namespace tavlo
