#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/output_buffer.h"

namespace tavlo {

/// The console of a Linux process. Standard output is collected in a buffer
/// of kBufferSize bytes unless it is a terminal; once writing it fails (a
/// closed pipe, say) it is dropped for the rest of the run, and
/// CloseOutput tells why.
class LinuxConsole : public Console {
 public:
  static constexpr std::size_t kBufferSize = OutputBuffer::kSize;

  /// A console over the standard descriptors; tests hand in others.
  /// `outFailed`: standard output is known to be unusable from the start
  /// (it was closed when the process began).
  explicit LinuxConsole(int outFd = 1, int errFd = 2, int inFd = 0, bool outFailed = false);
  /// Pushes out what is still buffered.
  ~LinuxConsole() override;
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  void Write(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;
  void Flush() override;
  std::string CloseOutput() override;
  /// Sends the terminal's clear-and-home sequence; nothing when standard
  /// output is not a terminal.
  void ClearScreen() override;
  bool StdoutIsTerminal() const override { return outTerminal_; }
  bool StdinIsTerminal() const override { return inTerminal_; }
  /// Discards type-ahead, then reads one byte with the terminal in
  /// non-canonical, no-echo mode, restoring the mode afterwards.
  void WaitForKey() override;

 private:
  void Emit(std::string_view bytes);

  int outFd_;
  int errFd_;
  int inFd_;
  bool outTerminal_;
  bool inTerminal_;
  bool outFailed_ = false;
  int outError_ = 0;  // the errno of the first failure
  bool outClosed_ = false;
  // Written lines wait here, unless standard output is a terminal.
  std::unique_ptr<OutputBuffer> buffer_;  // null when standard output is a console
};

}  // namespace tavlo
