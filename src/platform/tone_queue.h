#pragma once

#include <optional>

#include "platform/speaker.h"

namespace tavlo {

/// Something that can sound a tone.
class ToneDevice {
 public:
  virtual ~ToneDevice() = default;
  /// Starts `hertz` at once; the tone stops by itself after `seconds`.
  virtual void Play(int hertz, double seconds) = 0;
  /// Silences the tone now sounding, if any.
  virtual void Stop() = 0;
  /// False for a device that makes no sound, so nothing need wait for it.
  virtual bool Waits() const = 0;
};

/// Seconds on a steady clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;
  /// Returns once Now() has reached `t` (at once when it already has).
  virtual void SleepUntil(double t) = 0;
};

/// A Speaker with a queue one tone deep: each tone waits for the end of the
/// one before it, then starts and is left to sound while the caller goes on.
class ToneQueue : public Speaker {
 public:
  /// Plays on `device`, timed by `clock`; both must outlive the queue.
  ToneQueue(ToneDevice& device, Clock& clock) : device_(device), clock_(clock) {}

  void Queue(int hertz, int ticks) override;
  void Silence() override;

 private:
  ToneDevice& device_;
  Clock& clock_;
  std::optional<double> soundingUntil_;
};

}  // namespace tavlo
