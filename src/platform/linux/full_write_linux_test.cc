/*
 * Runs WriteFully against real pipes and a bad descriptor, checking the bytes delivered, the errno
 * returned and the calling thread's SIGPIPE state afterwards.
 */
#include "platform/linux/full_write_linux.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

namespace tavlo {
namespace {

TEST(WriteFullyTest, DeliversEverythingThroughShortWrites) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Far more than a pipe holds, so the writer sees short or blocked writes.
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::string received;
  // The reader must run beside the writer: with nobody draining the full pipe, WriteFully would
  // block for ever.
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(n));
  });
  EXPECT_EQ(WriteFully(ends[1], bytes), 0);
  // Closing the write end makes the reader's read return 0; joining first would never finish.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, bytes);
}

TEST(WriteFullyTest, ClosedPipeIsEpipeAndLeavesNoSignalBehind) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  EXPECT_EQ(WriteFully(ends[1], "lost"), EPIPE);
  close(ends[1]);

  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(WriteFullyTest, BadDescriptorReportsItsError) {
  EXPECT_EQ(WriteFully(-1, "x"), EBADF);
  // With no bytes the write loop is never entered, so the bad descriptor goes unnoticed.
  EXPECT_EQ(WriteFully(-1, ""), 0);
}

}  // namespace
}  // namespace tavlo
