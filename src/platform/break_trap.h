#pragma once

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
};

}  // namespace tavlo
