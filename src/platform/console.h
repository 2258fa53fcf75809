#pragma once

#include <string>
#include <string_view>

namespace tavlo {

/// The screen and keyboard of a run: standard output, standard error and,
/// for the report's prompt, one key press.
class Console {
 public:
  virtual ~Console() = default;
  /// Writes bytes to standard output; buffered unless it is a terminal.
  virtual void Write(std::string_view bytes) = 0;
  /// Writes bytes to standard error, unbuffered.
  virtual void WriteError(std::string_view bytes) = 0;
  /// Pushes out what Write has buffered.
  virtual void Flush() = 0;
  /// Pushes out what is buffered and closes standard output, so that an
  /// error the system reports only then is seen too; later writes to it are
  /// dropped. Returns the empty text when everything written to standard
  /// output went out, else the system's words for what went wrong.
  virtual std::string CloseOutput() = 0;
  /// Blanks the screen and puts the cursor at the top left.
  virtual void ClearScreen() = 0;
  virtual bool StdoutIsTerminal() const = 0;
  virtual bool StdinIsTerminal() const = 0;
  /// Discards keys typed ahead, then waits for one key press.
  virtual void WaitForKey() = 0;
};

}  // namespace tavlo
