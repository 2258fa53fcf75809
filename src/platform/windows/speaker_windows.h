#pragma once

#include <memory>

#include "platform/speaker.h"

namespace tavlo {

/// The speaker of a Windows machine: each tone by Beep, on a thread of its
/// own so that the run goes on while it sounds; where Beep has no speaker
/// to sound (it fails), one console bell per tone, on the console itself
/// (CONOUT$), never on standard output, whose bytes may be the user's data.
/// A process without a console is silent, and does not wait for tones.
std::unique_ptr<Speaker> MakeWindowsSpeaker();

}  // namespace tavlo
