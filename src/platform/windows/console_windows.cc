/*
 * Carries a run's output to the standard handles and waits for keys on standard input. The
 * constructor settles once which handles are consoles, and that picks the path: console text goes
 * straight to Emit, while other output gathers in buffer_ and reaches Emit in blocks. The first
 * failed write to standard output sets outFailed_ and keeps its error code; from then on Emit
 * drops what it is given, and CloseOutput turns the code into text.
 */
#include "platform/windows/console_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/windows/names_windows.h"

namespace tavlo {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Writes all of `bytes`; 0, or the error of the write that failed.
DWORD WriteAll(HANDLE handle, bool console, std::string_view bytes) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  while (!bytes.empty()) {
    // The system calls take a 32-bit count, so long text goes out in pieces: 40000 bytes for a
    // console are asked for as 16384, 16384 and 7232 when each piece is written whole.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), console ? 16384 : 1u << 30));
    DWORD written = 0;
    const BOOL done = console ? WriteConsoleA(handle, bytes.data(), ask, &written, nullptr)
                              : WriteFile(handle, bytes.data(), ask, &written, nullptr);
    if (!done) return GetLastError();
    // A call that succeeds but writes nothing would leave `bytes` as it was and repeat for ever,
    // so it counts as a failure.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

WindowsConsole::WindowsConsole()
    : out_(GetStdHandle(STD_OUTPUT_HANDLE)),
      err_(GetStdHandle(STD_ERROR_HANDLE)),
      in_(GetStdHandle(STD_INPUT_HANDLE)),
      outConsole_(IsConsole(out_)),
      errConsole_(IsConsole(err_)),
      inConsole_(IsConsole(in_)) {
  if (out_ == nullptr || out_ == INVALID_HANDLE_VALUE) {
    outFailed_ = true;
    outError_ = ERROR_INVALID_HANDLE;
  }
  if (outConsole_ || errConsole_) {
    // The module's lines and names are UTF-8 on a console of today.
    outputCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
  }
  if (!outConsole_) buffer_ = std::make_unique<OutputBuffer>();
}

WindowsConsole::~WindowsConsole() {
  Flush();
  if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
}

void WindowsConsole::Emit(std::string_view bytes) {
  if (outFailed_ || outClosed_ || bytes.empty()) return;
  if (const DWORD error = WriteAll(out_, outConsole_, bytes); error != 0) {
    outFailed_ = true;
    outError_ = error;
  }
}

void WindowsConsole::Write(std::string_view bytes) {
  if (outConsole_) {
    Emit(bytes);
    return;
  }
  buffer_->Put(bytes, [this](std::string_view block) { Emit(block); });
}

void WindowsConsole::WriteError(std::string_view bytes) { WriteAll(err_, errConsole_, bytes); }

void WindowsConsole::Flush() {
  if (buffer_) buffer_->Flush([this](std::string_view block) { Emit(block); });
}

std::string WindowsConsole::CloseOutput() {
  // This has to come before outClosed_ is set, because Emit discards whatever reaches it
  // afterwards. A second call skips the close and returns the same result.
  Flush();
  if (!outClosed_) {
    outClosed_ = true;
    if (!outFailed_ && !outConsole_) {
      // What a pipe or file took is out; a handle that cannot be closed
      // tells of an error not seen before.
      if (!CloseHandle(out_)) {
        outFailed_ = true;
        outError_ = GetLastError();
      }
    }
  }
  return outFailed_ ? SystemErrorText(outError_) : std::string();
}

void WindowsConsole::ClearScreen() {
  if (!outConsole_) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterW(out_, L' ', cells, home, &done);
  FillConsoleOutputAttribute(out_, info.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(out_, home);
}

void WindowsConsole::WaitForKey() {
  // Without a console a single byte stands for the key, and the end of the input also ends the
  // wait.
  if (!inConsole_) {
    char key;
    DWORD got = 0;
    ReadFile(in_, &key, 1, &got, nullptr);
    return;
  }
  FlushConsoleInputBuffer(in_);
  DWORD saved = 0;
  const bool haveMode = GetConsoleMode(in_, &saved) != 0;
  if (haveMode) SetConsoleMode(in_, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, &record, 1, &got)) break;
    // Key releases and other events, such as mouse moves, are read and passed over.
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  if (haveMode) SetConsoleMode(in_, saved);
}

}  // namespace tavlo
