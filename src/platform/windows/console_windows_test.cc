#include "platform/windows/console_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace tavlo {
namespace {

// Standard output put on a pipe for the length of a test.
class OutputOnPipe {
 public:
  OutputOnPipe() : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    CreatePipe(&read_, &write_, nullptr, 1 << 20);
    SetStdHandle(STD_OUTPUT_HANDLE, write_);
  }
  ~OutputOnPipe() {
    SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    if (read_ != nullptr) CloseHandle(read_);
  }
  OutputOnPipe(const OutputOnPipe&) = delete;
  OutputOnPipe& operator=(const OutputOnPipe&) = delete;
  // Everything written once the writing end is closed.
  std::string Written() {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
  }
  void CloseReader() {
    CloseHandle(read_);
    read_ = nullptr;
  }

 private:
  HANDLE saved_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WindowsConsoleTest, APipeGetsTheBytesAsTheyAre) {
  OutputOnPipe pipe;
  std::string written;
  {
    WindowsConsole console;
    EXPECT_FALSE(console.StdoutIsTerminal());
    // Bytes of no code page at all, and a write larger than the buffer.
    console.Write("\xff\x80 CP437 \xb3\r\n");
    console.Write(std::string(WindowsConsole::kBufferSize + 7, 'x'));
    console.ClearScreen();  // nothing on a pipe
    EXPECT_EQ(console.CloseOutput(), "");
    console.Write("dropped after the close");
  }
  written = pipe.Written();
  EXPECT_EQ(written, "\xff\x80 CP437 \xb3\r\n" + std::string(WindowsConsole::kBufferSize + 7, 'x'));
}

TEST(WindowsConsoleTest, APipeWithoutAReaderIsToldByCloseOutput) {
  OutputOnPipe pipe;
  pipe.CloseReader();
  WindowsConsole console;
  console.Write("lost\n");
  EXPECT_NE(console.CloseOutput(), "");
}

}  // namespace
}  // namespace tavlo
