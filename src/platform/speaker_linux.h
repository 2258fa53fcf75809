#pragma once

#include <memory>

#include "platform/speaker.h"

namespace tavlo {

/// The speaker of a Linux machine. At the first tone it takes the first way
/// of sounding that works: the virtual console's tone generator, the PC
/// speaker's input device, one terminal bell per tone on the controlling
/// terminal, or else silence that does not wait.
std::unique_ptr<Speaker> MakeLinuxSpeaker();

}  // namespace tavlo
