#pragma once

#include <cstddef>
#include <string_view>

namespace tavlo {

/// The streams a language server talks to its client over: its standard
/// input, read with a wait, its standard output, and a line now and then on
/// its standard error.
class MessageChannel {
 public:
  /// What a wait for input came to.
  enum class Wait {
    Ready,        ///< there is something to read, or the end of the input
    Quiet,        ///< nothing came within the time
    Interrupted,  ///< a signal cut the wait short
  };
  static constexpr long kInterrupted = -1;

  virtual ~MessageChannel() = default;
  /// Waits up to `milliseconds` for input. A wait that fails for another
  /// reason is Ready, so that the read that follows tells what it was.
  virtual Wait WaitForInput(int milliseconds) = 0;
  /// Reads up to `size` bytes of input: how many, 0 when the client closed
  /// its end or the input failed, or kInterrupted when a signal cut the read
  /// short before any byte came.
  virtual long Read(char* buffer, std::size_t size) = 0;
  /// Writes all of `bytes` to the output; false when that failed (the
  /// client has gone), some of them perhaps written.
  virtual bool Write(std::string_view bytes) = 0;
  /// Writes `bytes` to standard error; nothing is left to tell when that
  /// fails.
  virtual void WriteError(std::string_view bytes) = 0;
};

}  // namespace tavlo
