#include "platform/linux/break_trap_linux.h"

namespace tavlo {
namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> breakSeen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void NoteBreak(int) { breakSeen.store(true, std::memory_order_relaxed); }

}  // namespace

LinuxBreakTrap::~LinuxBreakTrap() {
  if (armed_) sigaction(SIGINT, &previous_, nullptr);
}

void LinuxBreakTrap::Arm() {
  breakSeen.store(false, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  // Arming twice must not make the first handler the one to restore.
  sigaction(SIGINT, &action, armed_ ? nullptr : &previous_);
  armed_ = true;
}

bool LinuxBreakTrap::Pending() const { return armed_ && breakSeen.load(std::memory_order_relaxed); }

const std::atomic<bool>* LinuxBreakTrap::Flag() const { return armed_ ? &breakSeen : nullptr; }

}  // namespace tavlo
