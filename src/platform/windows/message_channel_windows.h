#pragma once

#include <cstddef>
#include <string_view>

#include "platform/message_channel.h"

namespace tavlo {

/// The language server's streams on the process's standard handles: the
/// wait by PeekNamedPipe for a pipe (how editors start the server) or by
/// the handle's own signal for a console, reads and writes by ReadFile and
/// WriteFile.
class WindowsMessageChannel : public MessageChannel {
 public:
  WindowsMessageChannel();
  Wait WaitForInput(int milliseconds) override;
  long Read(char* buffer, std::size_t size) override;
  bool Write(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;

 private:
  void* input_;
  void* output_;
  void* error_;
};

}  // namespace tavlo
