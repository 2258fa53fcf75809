#include "platform/windows/speaker_windows.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

#include "platform/tone_queue.h"

namespace tavlo {
namespace {

// Rings the console's bell once; false where the process has no console.
bool RingBell() {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool rung = WriteConsoleA(console, "\a", 1, &written, nullptr) != 0;
  CloseHandle(console);
  return rung;
}

// True when the process has a console, whose user the alarm is for.
bool HasConsole() {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

// Sounds for the console's user: a process without a console (started by
// an editor, a service or another program without one) stays silent and
// does not wait, as the Linux build without a terminal does. The console
// is looked for at the first tone, so a run without an alarm looks at
// nothing.
class BeepDevice : public ToneDevice {
 public:
  ~BeepDevice() override { Stop(); }
  void Play(int hertz, double seconds) override {
    Stop();
    if (!console_) console_ = HasConsole();
    if (hertz <= 0 || !*console_) return;
    // Beep takes 37 to 32,767 hertz and waits for the tone's end.
    const DWORD frequency = static_cast<DWORD>(std::clamp(hertz, 37, 32767));
    const DWORD millis = static_cast<DWORD>(std::clamp(std::lround(seconds * 1000.0), 1L, 0xFFFFL));
    if (bell_) {
      RingBell();
      return;
    }
    tone_ = std::thread([this, frequency, millis] {
      if (!Beep(frequency, millis)) {
        bell_ = true;
        RingBell();
      }
    });
  }
  // A tone of Beep cannot be cut short: its thread is waited for.
  void Stop() override {
    if (tone_.joinable()) tone_.join();
  }
  bool Waits() const override { return !console_ || *console_; }

 private:
  std::thread tone_;
  bool bell_ = false;
  std::optional<bool> console_;
};

class PerformanceClock : public Clock {
 public:
  PerformanceClock() { QueryPerformanceFrequency(&frequency_); }
  double Now() override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency_.QuadPart);
  }
  void SleepUntil(double t) override {
    for (double now = Now(); now < t; now = Now()) {
      Sleep(static_cast<DWORD>(std::max(1.0, std::ceil((t - now) * 1000.0))));
    }
  }

 private:
  LARGE_INTEGER frequency_{};
};

class WindowsSpeaker : public Speaker {
 public:
  void Queue(int hertz, int ticks) override { queue_.Queue(hertz, ticks); }
  void Silence() override { queue_.Silence(); }

 private:
  BeepDevice device_;
  PerformanceClock clock_;
  ToneQueue queue_{device_, clock_};
};

}  // namespace

std::unique_ptr<Speaker> MakeWindowsSpeaker() { return std::make_unique<WindowsSpeaker>(); }

}  // namespace tavlo
