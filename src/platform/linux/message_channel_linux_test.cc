#include "platform/linux/message_channel_linux.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <unistd.h>

namespace tavlo {
namespace {

// The two ends of a pipe, closed at the end of the test.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends), 0); }
  ~Pipe() {
    for (int& end : ends) CloseEnd(end);
  }
  static void CloseEnd(int& end) {
    if (end >= 0) close(end);
    end = -1;
  }
  int ends[2] = {-1, -1};
};

TEST(LinuxMessageChannelTest, WaitsForInputThenReadsItAndItsEnd) {
  Pipe input;
  Pipe output;
  Pipe error;
  LinuxMessageChannel channel(input.ends[0], output.ends[1], error.ends[1]);
  EXPECT_EQ(channel.WaitForInput(0), MessageChannel::Wait::Quiet);

  ASSERT_EQ(write(input.ends[1], "hello", 5), 5);
  EXPECT_EQ(channel.WaitForInput(1000), MessageChannel::Wait::Ready);
  char buffer[16] = {};
  EXPECT_EQ(channel.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  EXPECT_EQ(channel.Read(buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "lo");

  Pipe::CloseEnd(input.ends[1]);  // the client closes its end
  EXPECT_EQ(channel.WaitForInput(1000), MessageChannel::Wait::Ready);
  EXPECT_EQ(channel.Read(buffer, sizeof buffer), 0);

  EXPECT_TRUE(channel.Write("Content-Length: 2\r\n\r\n{}"));
  channel.WriteError("tavlo: a line\n");
  char out[64] = {};
  EXPECT_EQ(read(output.ends[0], out, sizeof out), 23);
  EXPECT_EQ(std::string(out, 23), "Content-Length: 2\r\n\r\n{}");
  EXPECT_EQ(read(error.ends[0], out, sizeof out), 14);
  EXPECT_EQ(std::string(out, 14), "tavlo: a line\n");
}

TEST(LinuxMessageChannelTest, AFailedReadOrWriteIsTheClientGone) {
  // The program ignores SIGPIPE (its entry point does), so a write to a
  // pipe nobody reads fails instead of ending it.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  Pipe output;
  LinuxMessageChannel channel(-1, output.ends[1], -1);
  char buffer[4];
  EXPECT_EQ(channel.Read(buffer, sizeof buffer), 0);  // a bad descriptor
  Pipe::CloseEnd(output.ends[0]);
  EXPECT_FALSE(channel.Write("lost"));
  channel.WriteError("nowhere");  // nothing to tell, and no failure
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace tavlo
