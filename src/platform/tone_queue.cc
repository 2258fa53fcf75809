#include "platform/tone_queue.h"

#include <algorithm>

namespace tavlo {

void ToneQueue::Queue(int hertz, int ticks) {
  if (soundingUntil_ && device_.Waits() && *soundingUntil_ > clock_.Now()) clock_.SleepUntil(*soundingUntil_);
  const double seconds = std::max(ticks, 0) * kTickSeconds;
  device_.Play(hertz, seconds);
  // Timed from when it really started, which a late wake-up may have moved.
  soundingUntil_ = clock_.Now() + seconds;
}

void ToneQueue::Silence() {
  device_.Stop();
  soundingUntil_.reset();
}

}  // namespace tavlo
