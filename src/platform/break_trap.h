#pragma once

#include <atomic>

namespace tavlo {

/// Notes the break key (the terminal's interrupt) while the run goes on. The
/// run asks between its steps; the trap itself never touches the files.
class BreakTrap {
 public:
  virtual ~BreakTrap() = default;
  /// From now on a break is recorded instead of ending the process.
  virtual void Arm() = 0;
  /// True once a break has been recorded.
  virtual bool Pending() const = 0;
  /// For a trap whose Pending is no more than a relaxed load of a flag, the
  /// flag, so that a loop that asks at every step reads it without a call;
  /// null for any other trap, or one not armed.
  virtual const std::atomic<bool>* Flag() const { return nullptr; }
};

}  // namespace tavlo
