#pragma once

#include <atomic>

#include "platform/break_trap.h"

namespace tavlo {

/// Takes Ctrl-C and Ctrl-Break with a console control handler that only
/// notes them (and cuts short a read of the console or a pipe that the
/// main thread waits in), so the run can look at Pending between its steps.
class WindowsBreakTrap : public BreakTrap {
 public:
  WindowsBreakTrap() = default;
  /// Takes the handler away again.
  ~WindowsBreakTrap() override;
  WindowsBreakTrap(const WindowsBreakTrap&) = delete;
  WindowsBreakTrap& operator=(const WindowsBreakTrap&) = delete;

  /// Clears any earlier break and installs the handler; the thread that
  /// arms the trap is the one whose waits a break cuts short.
  void Arm() override;
  /// False until this trap is armed.
  bool Pending() const override;
  const std::atomic<bool>* Flag() const override;

 private:
  bool armed_ = false;
};

/// True once an armed trap has taken a break.
bool WindowsBreakSeen();

}  // namespace tavlo
