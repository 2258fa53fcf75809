#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/output_buffer.h"

namespace tavlo {

/// The console of a Windows process. When standard output is a console it
/// is written through the console's own calls, its code page set to UTF-8
/// for the run (and put back after); otherwise its bytes go out as they
/// are, collected in a buffer of kBufferSize bytes. Once writing fails (a
/// closed pipe) standard output is dropped for the rest of the run, and
/// CloseOutput tells why.
class WindowsConsole : public Console {
 public:
  static constexpr std::size_t kBufferSize = OutputBuffer::kSize;

  /// A console over the process's standard handles.
  WindowsConsole();
  /// Pushes out what is still buffered and puts the code page back.
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void Write(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;
  void Flush() override;
  std::string CloseOutput() override;
  /// Blanks the console's screen buffer and puts the cursor at its top
  /// left; nothing when standard output is no console.
  void ClearScreen() override;
  bool StdoutIsTerminal() const override { return outConsole_; }
  bool StdinIsTerminal() const override { return inConsole_; }
  /// Discards the keys typed ahead, then waits for one key to go down.
  void WaitForKey() override;

 private:
  void Emit(std::string_view bytes);

  void* out_;
  void* err_;
  void* in_;
  bool outConsole_;
  bool errConsole_;
  bool inConsole_;
  unsigned outputCodePage_ = 0;
  bool outFailed_ = false;
  unsigned long outError_ = 0;
  bool outClosed_ = false;
  std::unique_ptr<OutputBuffer> buffer_;  // null when standard output is a console
};

}  // namespace tavlo
