/*
 * Drives a ToneQueue against a hand-moved clock and a recording device, so no real time passes and
 * no sound is made. Queue sleeps by advancing the fake clock, and the device then notes that same
 * clock's time with each tone, which shows whether the wait came before the play. The tests cover
 * waiting, forgetting a silenced tone, and a device that needs no waiting.
 */
#include "platform/tone_queue.h"

#include <vector>

#include <gtest/gtest.h>

namespace tavlo {
namespace {

class FakeClock : public Clock {
 public:
  double Now() override { return now; }
  void SleepUntil(double t) override {
    sleeps.push_back(t);
    // A target already past is recorded but never turns the clock back.
    if (t > now) now = t;
  }
  double now = 100.0;
  std::vector<double> sleeps;
};

struct Played {
  int hertz;
  double seconds;
  double at;
};

class FakeDevice : public ToneDevice {
 public:
  FakeDevice(const FakeClock& clock, bool waits) : clock_(clock), waits_(waits) {}
  void Play(int hertz, double seconds) override {
    plays.push_back({hertz, seconds, clock_.now});
  }
  void Stop() override { ++stops; }
  bool Waits() const override { return waits_; }
  std::vector<Played> plays;
  int stops = 0;

 private:
  // Held by reference so that `at` follows later moves of the clock, which must outlive the
  // device.
  const FakeClock& clock_;
  bool waits_;
};

TEST(ToneQueueTest, EachToneWaitsForTheOneBefore) {
  FakeClock clock;
  FakeDevice device(clock, true);
  ToneQueue queue(device, clock);
  queue.Queue(555, 5);
  EXPECT_TRUE(clock.sleeps.empty());
  clock.now += 0.01;
  queue.Queue(333, 9);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_DOUBLE_EQ(clock.sleeps[0], 100.0 + 5 / 18.2);
  // Back as soon as the second tone started, long before it ends.
  EXPECT_DOUBLE_EQ(clock.now, 100.0 + 5 / 18.2);
  ASSERT_EQ(device.plays.size(), 2u);
  EXPECT_EQ(device.plays[0].hertz, 555);
  EXPECT_DOUBLE_EQ(device.plays[0].seconds, 5 / 18.2);
  EXPECT_EQ(device.plays[1].hertz, 333);
  EXPECT_DOUBLE_EQ(device.plays[1].seconds, 9 / 18.2);
  EXPECT_DOUBLE_EQ(device.plays[1].at, 100.0 + 5 / 18.2);

  // The second tone began at tick 5 and lasts 9, so it ends at tick 14; just past that, the third
  // starts without another sleep.
  clock.now = 100.0 + 14 / 18.2 + 0.001;
  queue.Queue(444, 1);
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(device.plays.size(), 3u);
}

TEST(ToneQueueTest, SilenceStopsAtOnceAndForgetsTheTone) {
  FakeClock clock;
  FakeDevice device(clock, true);
  ToneQueue queue(device, clock);
  queue.Queue(555, 50);
  queue.Silence();
  EXPECT_EQ(device.stops, 1);
  // The clock has not moved, so a remembered end 50 ticks ahead would force a sleep here.
  queue.Queue(333, 1);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(device.plays.size(), 2u);
}

TEST(ToneQueueTest, SilentDeviceNeverSleeps) {
  FakeClock clock;
  FakeDevice device(clock, false);
  ToneQueue queue(device, clock);
  for (int i = 0; i < 3; ++i) queue.Queue(555, 9);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(device.plays.size(), 3u);
}

}  // namespace
}  // namespace tavlo
