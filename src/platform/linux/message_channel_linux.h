#pragma once

#include <cstddef>
#include <string_view>

#include "platform/message_channel.h"

namespace tavlo {

/// The language server's streams on descriptors (0, 1 and 2): the wait by
/// poll, reads and writes by read and write, each going on after a signal.
class LinuxMessageChannel : public MessageChannel {
 public:
  LinuxMessageChannel(int input, int output, int error) : input_(input), output_(output), error_(error) {}
  Wait WaitForInput(int milliseconds) override;
  long Read(char* buffer, std::size_t size) override;
  /// A write that takes no byte counts as failed.
  bool Write(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;

 private:
  int input_;
  int output_;
  int error_;
};

}  // namespace tavlo
