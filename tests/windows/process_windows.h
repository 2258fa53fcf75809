#pragma once

#include <string>
#include <vector>

namespace tavlo::testing_support {

/// A program started as Windows starts one (CreateProcessW), its standard
/// handles on pipes, or on the null device for a run whose output is not
/// read; ended at once by Terminate (TerminateProcess).
class StartedProgram {
 public:
  StartedProgram(const std::string& binary, const std::vector<std::string>& arguments, const std::string& cwd);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  /// Stops the program where it stands, as a crash or a power cut would.
  void Terminate();
  /// Waits for its end; its exit status.
  int Wait();

 private:
  void* process_ = nullptr;
};

/// The command line of Windows for `binary` and `arguments`, each quoted
/// as CommandLineToArgvW reads it back.
std::wstring CommandLineOf(const std::string& binary, const std::vector<std::string>& arguments);

}  // namespace tavlo::testing_support
