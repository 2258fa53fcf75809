#include "platform/linux/console_linux.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "temp_dir.h"

namespace tavlo {
namespace {

/// A pseudo-terminal: `slave` stands for the user's terminal, `master` for
/// the keyboard and screen behind it.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name != nullptr) slave = open(name, O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool ok() const { return slave >= 0; }
  /// What the screen received, reading until `count` bytes came.
  std::string Screen(std::size_t count) const {
    std::string got;
    char chunk[256];
    while (got.size() < count) {
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }
};

TEST(LinuxConsoleTest, FileOutputIsHeldUntilFlushOrEnd) {
  TempDir dir;
  const int fd = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    LinuxConsole console(fd, fd, fd);
    EXPECT_FALSE(console.StdoutIsTerminal());
    console.Write("abc");
    console.ClearScreen();
    EXPECT_EQ(dir.Get("out"), "");
    console.Flush();
    EXPECT_EQ(dir.Get("out"), "abc");
    console.Write("def");
    EXPECT_EQ(dir.Get("out"), "abc");
  }
  EXPECT_EQ(dir.Get("out"), "abcdef");
  close(fd);
}

TEST(LinuxConsoleTest, FullBufferGoesOutAtOnce) {
  TempDir dir;
  const int fd = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    LinuxConsole console(fd, fd, fd);
    console.Write(std::string(LinuxConsole::kBufferSize - 1, 'a'));
    EXPECT_EQ(dir.Get("out").size(), 0u);
    console.Write("bcd");
    const std::string written = dir.Get("out");
    EXPECT_EQ(written.size(), LinuxConsole::kBufferSize);
    EXPECT_EQ(written.back(), 'b');
  }
  EXPECT_EQ(dir.Get("out").size(), LinuxConsole::kBufferSize + 2);
  close(fd);
}

TEST(LinuxConsoleTest, BrokenOutputIsDroppedForTheRestOfTheRun) {
  TempDir dir;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const int errFd = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(errFd, 0);
  LinuxConsole console(ends[1], errFd, ends[1]);
  console.Write(std::string(LinuxConsole::kBufferSize + 5, 'x'));
  console.Flush();
  // The descriptor now reaches a file; a console that kept writing would show.
  const int file = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_GE(dup2(file, ends[1]), 0);
  console.Write("later");
  console.Flush();
  console.WriteError("still told");
  EXPECT_EQ(dir.Get("out"), "");
  EXPECT_EQ(dir.Get("err"), "still told");
  close(file);
  close(errFd);
}

TEST(LinuxConsoleTest, TerminalOutputGoesStraightOut) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.slave, &mode), 0);
  mode.c_oflag &= static_cast<tcflag_t>(~OPOST);  // bytes as written, no CR added
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &mode), 0);

  LinuxConsole console(pty.slave, pty.slave, pty.slave);
  EXPECT_TRUE(console.StdoutIsTerminal());
  EXPECT_TRUE(console.StdinIsTerminal());
  console.Write("hi");
  EXPECT_EQ(pty.Screen(2), "hi");
  console.ClearScreen();
  EXPECT_EQ(pty.Screen(7), "\x1b[2J\x1b[H");
}

TEST(LinuxConsoleTest, WaitForKeyDropsTypeAheadAndRestoresTheMode) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);

  // Keys typed before the prompt: wait until the terminal holds them.
  ASSERT_EQ(write(pty.master, "ab\n", 3), 3);
  int queued = 0;
  while (ioctl(pty.slave, FIONREAD, &queued) == 0 && queued < 3) std::this_thread::yield();
  ASSERT_EQ(queued, 3);

  // The key press comes once the console has switched the terminal's mode
  // (or, should it never do so, after a while, so that a fault fails the
  // test instead of hanging it).
  std::atomic<bool> returned{false};
  std::atomic<bool> switched{false};
  std::thread keyboard([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    termios now{};
    while (!returned && std::chrono::steady_clock::now() < giveUp) {
      if (tcgetattr(pty.slave, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0) {
        switched = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!returned) {
      EXPECT_EQ(write(pty.master, "kz", 2), 2);
    }
  });
  LinuxConsole console(pty.slave, pty.slave, pty.slave);
  console.WaitForKey();
  returned = true;
  keyboard.join();
  EXPECT_TRUE(switched);

  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);

  // Exactly one key was taken and the type-ahead is gone: only "z" is left.
  termios drain = after;
  drain.c_lflag &= static_cast<tcflag_t>(~ICANON);
  drain.c_cc[VMIN] = 0;
  drain.c_cc[VTIME] = 5;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &drain), 0);
  char rest[8];
  const ssize_t n = read(pty.slave, rest, sizeof rest);
  EXPECT_EQ(std::string(rest, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "z");
}

}  // namespace
}  // namespace tavlo
