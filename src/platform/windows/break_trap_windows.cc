#include "platform/windows/break_trap_windows.h"

#include <windows.h>

namespace tavlo {
namespace {

std::atomic<bool> breakSeen{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The thread that armed the trap, whose wait in a read a break cancels.
std::atomic<HANDLE> waitingThread{nullptr};

// Runs on a thread of its own that the system starts for the key.
BOOL WINAPI NoteBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  breakSeen.store(true, std::memory_order_relaxed);
  if (const HANDLE thread = waitingThread.load()) CancelSynchronousIo(thread);
  return TRUE;
}

}  // namespace

WindowsBreakTrap::~WindowsBreakTrap() {
  if (!armed_) return;
  SetConsoleCtrlHandler(NoteBreak, FALSE);
  if (const HANDLE thread = waitingThread.exchange(nullptr)) CloseHandle(thread);
}

void WindowsBreakTrap::Arm() {
  breakSeen.store(false, std::memory_order_relaxed);
  if (!armed_) {
    HANDLE self = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      waitingThread.store(self);
    }
    // A process started with Ctrl-C ignored (by its parent) takes it again.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(NoteBreak, TRUE);
  }
  armed_ = true;
}

bool WindowsBreakTrap::Pending() const { return armed_ && breakSeen.load(std::memory_order_relaxed); }

const std::atomic<bool>* WindowsBreakTrap::Flag() const { return armed_ ? &breakSeen : nullptr; }

bool WindowsBreakSeen() { return breakSeen.load(std::memory_order_relaxed); }

}  // namespace tavlo
