/*
 * Feeds byte streams to a FrameReader and checks which frames come out, whether they hold a
 * message body or a header problem. The helpers turn frames into short strings, so a whole run
 * compares as one list. The tests cut the same stream at different places, send bad headers with a
 * good frame behind them, and let a long body arrive in pieces.
 */
#include "lsp/frame_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

// Each frame as "M:body" or "B:problem".
std::vector<std::string> Frames(FrameReader& reader) {
  // Calls Next until it returns false, so the reader is left waiting for more bytes.
  std::vector<std::string> frames;
  Frame frame;
  while (reader.Next(frame)) {
    frames.push_back(frame.kind == Frame::Kind::Message ? "M:" + frame.body : "B:" + frame.problem);
  }
  return frames;
}

// Drains the reader after each read, so a frame cut in two must survive a Next that finds it
// unfinished.
std::vector<std::string> FramesOf(const std::vector<std::string>& reads, std::size_t maxBody = 1 << 20) {
  FrameReader reader(maxBody);
  std::vector<std::string> frames;
  for (const std::string& bytes : reads) {
    reader.Feed(bytes);
    for (std::string& frame : Frames(reader)) frames.push_back(std::move(frame));
  }
  return frames;
}

// The third body is itself three bytes of line ends. A reader that skips blank lines before a
// header must still count these as body.
const std::string kStream =
    "Content-Length: 7\r\n\r\n{\"a\":1}"
    "content-length:2\n\n[]"
    "\r\n"  // left behind a body by some clients
    "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nCONTENT-LENGTH:  3 \r\n\r\n\r\n\n"
    "Content-Length: 0\r\n\r\n";
const std::vector<std::string> kFrames = {"M:{\"a\":1}", "M:[]", "M:\r\n\n", "M:"};

TEST(FrameReaderTest, CutsTheSameFramesWhereverTheReadsEnd) {
  EXPECT_EQ(FramesOf({kStream}), kFrames);
  // The cuts 0 and size() give one empty read, before or behind the whole stream.
  for (std::size_t cut = 0; cut <= kStream.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(FramesOf({kStream.substr(0, cut), kStream.substr(cut)}), kFrames);
  }
  std::vector<std::string> bytes;
  for (char c : kStream) bytes.emplace_back(1, c);
  EXPECT_EQ(FramesOf(bytes), kFrames);
}

TEST(FrameReaderTest, GoesOnBehindABadHeader) {
  struct Case {
    std::string stream;
    std::vector<std::string> want;
  };
  const std::string next = "Content-Length: 2\r\n\r\n{}";
  // The limit below is 30 bytes: the body of 40 is refused, while the 2 bytes of `next` pass.
  const Case cases[] = {
      {"Content-Type: x\r\n\r\n" + next, {"B:no Content-Length", "M:{}"}},
      {"Content-Length: 2x\r\n\r\n" + next, {"B:a Content-Length that is not a number", "M:{}"}},
      {"Content-Length: -1\r\n\r\n" + next, {"B:a Content-Length that is not a number", "M:{}"}},
      {"Content-Length: 99999999999999999999999\r\n\r\n" + next, {"B:a Content-Length that is not a number", "M:{}"}},
      {"hello\r\n\r\n" + next, {"B:a header line without a colon", "M:{}"}},
      {"Content-Length: 40\r\n\r\n" + std::string(40, 'x') + next,
       {"B:a message of 40 bytes, more than this server takes", "M:{}"}},
      {std::string(FrameReader::kMaxHeader + 1, 'h'), {"B:a header of more than 64 KiB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream.substr(0, 40));
    EXPECT_EQ(FramesOf({c.stream}, 30), c.want);
    // A long body is skipped however it comes.
    std::vector<std::string> bytes;
    // Leaves out the oversized header, which is far longer than 1000 bytes.
    if (c.stream.size() < 1000) {
      for (char ch : c.stream) bytes.emplace_back(1, ch);
      EXPECT_EQ(FramesOf(bytes, 30), c.want);
    }
  }
}

TEST(FrameReaderTest, WaitsForTheWholeBody) {
  FrameReader reader;
  const std::string body(3 << 20, 'b');
  reader.Feed("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  // 3 MiB in pieces of 65536 bytes makes 48 feeds, and no frame may come before the last one.
  for (std::size_t at = 0; at < body.size(); at += 65536) {
    EXPECT_EQ(Frames(reader), std::vector<std::string>{});
    reader.Feed(std::string_view(body).substr(at, 65536));
  }
  EXPECT_EQ(Frames(reader), std::vector<std::string>{"M:" + body});
}

}  // namespace
}  // namespace tavlo
