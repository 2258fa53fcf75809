#include "platform/linux/speaker_linux.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// What the ways of sounding were asked to do, in order.
struct Record {
  std::vector<std::string> events;
};

class RecordingSounder : public Sounder {
 public:
  RecordingSounder(std::string name, bool plays, Record& record) : name_(std::move(name)), plays_(plays), record_(record) {}
  bool TryPlay(int hertz, double) override {
    record_.events.push_back(name_ + " plays " + std::to_string(hertz));
    return plays_;
  }
  void Stop() override { record_.events.push_back(name_ + " stops"); }

 private:
  std::string name_;
  bool plays_;
  Record& record_;
};

// A way that opens (or not, when `opens` is false) a sounder that plays or not.
SounderOpener Way(const std::string& name, bool opens, bool plays, Record& record) {
  return [=, &record]() -> std::unique_ptr<Sounder> {
    record.events.push_back("open " + name);
    if (!opens) return nullptr;
    return std::make_unique<RecordingSounder>(name, plays, record);
  };
}

TEST(LinuxSpeakerTest, TheFirstWayThatOpensAndPlaysIsKept) {
  Record record;
  std::unique_ptr<ToneDevice> device = FirstSounderThatWorks(
      {Way("console", false, true, record), Way("pc", true, false, record), Way("bell", true, true, record),
       Way("never", true, true, record)});
  EXPECT_TRUE(record.events.empty());  // nothing is opened before the first tone
  EXPECT_TRUE(device->Waits());
  device->Play(555, 0.28);
  device->Play(333, 0.5);
  device->Stop();
  EXPECT_EQ(record.events, (std::vector<std::string>{"open console", "open pc", "pc plays 555", "open bell",
                                                     "bell plays 555", "bell plays 333", "bell stops"}));
  EXPECT_TRUE(device->Waits());
}

TEST(LinuxSpeakerTest, NoWayThatWorksIsSilenceThatDoesNotWait) {
  Record record;
  std::unique_ptr<ToneDevice> device =
      FirstSounderThatWorks({Way("console", false, true, record), Way("pc", true, false, record)});
  device->Play(555, 0.28);
  device->Play(333, 0.5);
  EXPECT_EQ(record.events, (std::vector<std::string>{"open console", "open pc", "pc plays 555"}));
  EXPECT_FALSE(device->Waits());
}

}  // namespace
}  // namespace tavlo
