#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavlo::testing_support {

/// What a run of the real binary left behind.
struct RunResult {
  std::string out;  ///< everything written to standard output
  std::string err;  ///< everything written to standard error
  int status = -1;  ///< exit status, or 128 + signal number
};

/// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  /// Every regular file in the directory, by name, with its bytes.
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
};

/// Runs `binary` with `arguments` in directory `cwd`, feeding `input` on
/// standard input (a pipe), and collects its output and status.
RunResult RunBinary(const std::string& binary, const std::vector<std::string>& arguments, const std::string& cwd,
                    const std::string& input = "");

/// The bytes of a file (empty if it cannot be read).
std::string ReadFile(const std::string& path);

}  // namespace tavlo::testing_support
