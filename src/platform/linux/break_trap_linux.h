#pragma once

#include <csignal>

#include "platform/break_trap.h"

namespace tavlo {

/// Catches SIGINT with a handler that only notes it. The handler does not ask
/// for restarted system calls, so a read waiting for input returns EINTR and
/// the run can look at Pending.
class LinuxBreakTrap : public BreakTrap {
 public:
  LinuxBreakTrap() = default;
  /// Puts back the SIGINT action that was in place before Arm.
  ~LinuxBreakTrap() override;
  LinuxBreakTrap(const LinuxBreakTrap&) = delete;
  LinuxBreakTrap& operator=(const LinuxBreakTrap&) = delete;

  /// Clears any earlier break and installs the handler.
  void Arm() override;
  /// False until this trap is armed.
  bool Pending() const override;
  const std::atomic<bool>* Flag() const override;

 private:
  bool armed_ = false;
  struct sigaction previous_ {};
};

}  // namespace tavlo
