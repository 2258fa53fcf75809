#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/speaker.h"
#include "platform/tone_queue.h"

namespace tavlo {

/// One way of sounding a tone; TryPlay is false when this way does not work.
class Sounder {
 public:
  virtual ~Sounder() = default;
  virtual bool TryPlay(int hertz, double seconds) = 0;
  virtual void Stop() = 0;
  virtual bool Waits() const { return true; }
};

/// Opens one way of sounding, or gives null when the machine has none such.
using SounderOpener = std::function<std::unique_ptr<Sounder>()>;

/// A tone device that, at its first tone and not before, takes the first of
/// `ways` that opens and plays that tone, and keeps it; when none does, it is
/// silence that does not wait.
std::unique_ptr<ToneDevice> FirstSounderThatWorks(std::vector<SounderOpener> ways);

/// The speaker of a Linux machine. At the first tone it takes the first way
/// of sounding that works: the virtual console's tone generator, the PC
/// speaker's input device, one terminal bell per tone on the controlling
/// terminal, or else silence that does not wait.
std::unique_ptr<Speaker> MakeLinuxSpeaker();

}  // namespace tavlo
