#include "platform/speaker_linux.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// The real devices are not sounded here; a speaker that has played nothing
// must be silenced without touching any of them.
TEST(LinuxSpeakerTest, BuildsAndSilences) {
  std::unique_ptr<Speaker> speaker = MakeLinuxSpeaker();
  ASSERT_NE(speaker, nullptr);
  speaker->Silence();
  speaker->Silence();
}

}  // namespace
}  // namespace tavlo
