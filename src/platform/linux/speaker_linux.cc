/*
 * Sounds queued tones on Linux through whichever device works. LinuxSpeaker passes its calls to a
 * ToneQueue, which is given a tone device and a monotonic clock. The device tries the console, the
 * PC speaker and the terminal bell in that order, keeps the first that opens and accepts a tone,
 * and falls back to silence. Each opener returns null when its device cannot be used, and each
 * sounder owns its descriptor.
 */
#include "platform/linux/speaker_linux.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/linux/full_write_linux.h"
#include "platform/tone_queue.h"

namespace tavlo {
namespace {

constexpr char kTerminal[] = "/dev/tty";
constexpr char kPcSpeaker[] = "/dev/input/by-path/platform-pcspkr-event-spkr";

/// Owns a descriptor, closed at the end.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int OpenTerminal() { return open(kTerminal, O_WRONLY | O_NOCTTY | O_CLOEXEC); }

/// The tone generator of a Linux virtual console.
class ConsoleTone : public Sounder {
 public:
  static std::unique_ptr<Sounder> Open() {
    auto tone = std::make_unique<ConsoleTone>(OpenTerminal());
    char type = 0;
    // The keyboard type query succeeds on a virtual console but not in a terminal emulator; there
    // null is returned, the descriptor is closed with `tone`, and the next way gets its turn.
    if (tone->fd_.get() < 0 || ioctl(tone->fd_.get(), KDGKBTYPE, &type) != 0) return nullptr;
    return tone;
  }
  explicit ConsoleTone(int fd) : fd_(fd) {}

  bool TryPlay(int hertz, double seconds) override {
    if (hertz <= 0) return ioctl(fd_.get(), KIOCSOUND, 0) == 0;
    // The console takes the timer's divisor and the length in milliseconds,
    // 16 bits each; a length of 0 would mean silence.
    const long divisor = std::clamp(1193180L / hertz, 1L, 0xFFFFL);
    const long millis = std::clamp(std::lround(seconds * 1000.0), 1L, 0xFFFFL);
    // Length goes in the high half, divisor in the low: 440 Hz for 0.25 s gives 250 and 1193180 /
    // 440 = 2711, so 16386711. Tones under 19 Hz are held at divisor 65535.
    return ioctl(fd_.get(), KDMKTONE, static_cast<unsigned long>((millis << 16) | divisor)) == 0;
  }
  void Stop() override { ioctl(fd_.get(), KIOCSOUND, 0); }

 private:
  Descriptor fd_;
};

/// The PC speaker's input device; a small thread ends each tone.
class PcSpeaker : public Sounder {
 public:
  static std::unique_ptr<Sounder> Open() {
    const int fd = open(kPcSpeaker, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PcSpeaker>(fd);
  }
  explicit PcSpeaker(int fd) : fd_(fd) {}
  // Stop joins the timer before the members it uses are destroyed; destroying a joinable
  // std::thread would also terminate the program.
  ~PcSpeaker() override { Stop(); }
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  bool TryPlay(int hertz, double seconds) override {
    // The previous timer must be finished first: its closing Send(0) would cut off the new tone,
    // and assigning to a joinable thread terminates the program.
    EndTimer();
    if (!Send(std::max(hertz, 0))) return false;
    if (hertz <= 0) return true;
    // No lock is needed, as no timer thread exists here. Left true, it would end the next tone at
    // once.
    stopping_ = false;
    const auto length = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    timer_ = std::thread([this, length] {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate ignores spurious wakeups and also catches a stop requested before the wait
      // began.
      wake_.wait_for(lock, length, [this] { return stopping_; });
      lock.unlock();
      Send(0);
    });
    return true;
  }

  void Stop() override {
    EndTimer();
    Send(0);
  }

 private:
  bool Send(int hertz) {
    input_event events[2]{};
    events[0].type = EV_SND;
    events[0].code = SND_TONE;
    events[0].value = hertz;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    return WriteFully(fd_.get(), std::string_view(reinterpret_cast<const char*>(events), sizeof events)) == 0;
  }

  void EndTimer() {
    if (!timer_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    timer_.join();
  }

  Descriptor fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread timer_;
};

/// One bell per tone on the controlling terminal, never on standard output,
/// whose bytes may be the user's data.
class TerminalBell : public Sounder {
 public:
  static std::unique_ptr<Sounder> Open() {
    const int fd = OpenTerminal();
    if (fd < 0) return nullptr;
    return std::make_unique<TerminalBell>(fd);
  }
  explicit TerminalBell(int fd) : fd_(fd) {}
  // A rest counts as played without writing anything, and the bell has no pitch or length to set.
  bool TryPlay(int hertz, double) override { return hertz <= 0 || WriteFully(fd_.get(), "\a") == 0; }
  void Stop() override {}

 private:
  Descriptor fd_;
};

class NoSound : public Sounder {
 public:
  bool TryPlay(int, double) override { return true; }
  void Stop() override {}
  bool Waits() const override { return false; }
};

/// Picks its way of sounding at the first tone, so that a run that never
/// sounds the alarm never opens a device.
class FirstThatWorks : public ToneDevice {
 public:
  explicit FirstThatWorks(std::vector<SounderOpener> ways) : ways_(std::move(ways)) {}
  void Play(int hertz, double seconds) override {
    // Once a way is chosen its later failures are ignored; the other ways are not tried again.
    if (chosen_) {
      chosen_->TryPlay(hertz, seconds);
      return;
    }
    for (const SounderOpener& open : ways_) {
      std::unique_ptr<Sounder> candidate = open();
      // The trial is the tone itself, so it is not played again after the choice. A rejected
      // candidate is destroyed before the next way opens.
      if (candidate && candidate->TryPlay(hertz, seconds)) {
        chosen_ = std::move(candidate);
        return;
      }
    }
    chosen_ = std::make_unique<NoSound>();
  }
  void Stop() override {
    if (chosen_) chosen_->Stop();
  }
  bool Waits() const override { return !chosen_ || chosen_->Waits(); }

 private:
  std::vector<SounderOpener> ways_;
  std::unique_ptr<Sounder> chosen_;
};

class MonotonicClock : public Clock {
 public:
  double Now() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  void SleepUntil(double t) override {
    // Written this way round so that NaN returns at once too.
    if (!(t > 0)) return;
    const double whole = std::floor(t);
    timespec until{};
    until.tv_sec = static_cast<time_t>(whole);
    // 2.25 becomes 2 s and 250000000 ns; the cap keeps the nanoseconds within the range the call
    // accepts.
    until.tv_nsec = std::min(static_cast<long>((t - whole) * 1e9), 999999999L);
    // The deadline is absolute, so starting again after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
};

class LinuxSpeaker : public Speaker {
 public:
  void Queue(int hertz, int ticks) override { queue_.Queue(hertz, ticks); }
  void Silence() override { queue_.Silence(); }

 private:
  std::unique_ptr<ToneDevice> device_ =
      FirstSounderThatWorks({&ConsoleTone::Open, &PcSpeaker::Open, &TerminalBell::Open});
  MonotonicClock clock_;
  // Declared last because it is built from the device and the clock, and so is destroyed before
  // them.
  ToneQueue queue_{*device_, clock_};
};

}  // namespace

std::unique_ptr<ToneDevice> FirstSounderThatWorks(std::vector<SounderOpener> ways) {
  return std::make_unique<FirstThatWorks>(std::move(ways));
}

std::unique_ptr<Speaker> MakeLinuxSpeaker() { return std::make_unique<LinuxSpeaker>(); }

}  // namespace tavlo
