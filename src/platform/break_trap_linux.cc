#include "platform/break_trap_linux.h"

namespace tavlo {
namespace {

volatile std::sig_atomic_t breakSeen = 0;

extern "C" void NoteBreak(int) { breakSeen = 1; }

}  // namespace

LinuxBreakTrap::~LinuxBreakTrap() {
  if (armed_) sigaction(SIGINT, &previous_, nullptr);
}

void LinuxBreakTrap::Arm() {
  breakSeen = 0;
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  // Arming twice must not make the first handler the one to restore.
  sigaction(SIGINT, &action, armed_ ? nullptr : &previous_);
  armed_ = true;
}

bool LinuxBreakTrap::Pending() const { return armed_ && breakSeen != 0; }

}  // namespace tavlo
