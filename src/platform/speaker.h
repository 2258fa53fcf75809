#pragma once

namespace tavlo {

/// A clock tick of the alarm's time unit: 1/18.2 of a second.
inline constexpr double kTickSeconds = 1.0 / 18.2;

/// Plays tones one after another from a queue one tone deep.
class Speaker {
 public:
  virtual ~Speaker() = default;
  /// Starts `hertz` for `ticks` clock ticks once the tone before it has
  /// finished; returns then, without waiting for this tone's own end.
  virtual void Queue(int hertz, int ticks) = 0;
  /// Empties the queue and silences the speaker at once.
  virtual void Silence() = 0;
};

}  // namespace tavlo
