#include "platform/linux/break_trap_linux.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/file_system_linux.h"
#include "temp_dir.h"

namespace tavlo {
namespace {

volatile std::sig_atomic_t testHandlerRan = 0;
extern "C" void TestHandler(int) { testHandlerRan = 1; }

/// Installs TestHandler for SIGINT for the test, and the default at its end.
class WithTestHandler {
 public:
  WithTestHandler() {
    struct sigaction action {};
    action.sa_handler = TestHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &saved_);
  }
  ~WithTestHandler() { sigaction(SIGINT, &saved_, nullptr); }

 private:
  struct sigaction saved_ {};
};

TEST(LinuxBreakTrapTest, RecordsABreakAndRestoresThePreviousAction) {
  WithTestHandler test;
  {
    LinuxBreakTrap trap;
    EXPECT_FALSE(trap.Pending());
    trap.Arm();
    trap.Arm();
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_NE(now.sa_handler, TestHandler);
    EXPECT_EQ(now.sa_flags & SA_RESTART, 0);
    EXPECT_FALSE(trap.Pending());
    raise(SIGINT);
    EXPECT_TRUE(trap.Pending());
    EXPECT_EQ(testHandlerRan, 0);
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, TestHandler);
}

TEST(LinuxBreakTrapTest, BreakCutsAWaitingReadShort) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Holding a writer lets the reader open at once and then wait for bytes.
  const int writer = open((dir / "pipe").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  LinuxFileSystem files;
  auto input = files.OpenRead(dir / "pipe");
  ASSERT_NE(input, nullptr);

  WithTestHandler test;
  LinuxBreakTrap trap;
  trap.Arm();
  // The break is sent until it has landed during the read, whenever that is.
  // Should the read never give way, a byte ends it after a while, so that a
  // fault fails the test instead of hanging it.
  std::atomic<bool> done{false};
  const pthread_t reader = pthread_self();
  std::thread keyboard([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < giveUp) {
      pthread_kill(reader, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!done) {
      EXPECT_EQ(write(writer, "x", 1), 1);
    }
  });
  char byte;
  const long got = input->Read(&byte, 1);
  done = true;
  keyboard.join();
  EXPECT_EQ(got, InputFile::kInterrupted);
  EXPECT_TRUE(trap.Pending());
  close(writer);
}

}  // namespace
}  // namespace tavlo
