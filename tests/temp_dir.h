#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlo {

/// A fresh directory of a name no other has (made new, as mkdtemp makes
/// one, on every system), removed with all it holds at the end of the test.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path root = base != nullptr && *base != '\0' ? std::filesystem::path(base)
                                       : std::filesystem::exists("/tmp")  ? std::filesystem::path("/tmp")
                                                                          : std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 pick(seed());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
      std::string name = "tavlo-";
      for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
      std::error_code error;
      if (std::filesystem::create_directory(root / name, error)) path_ = (root / name).generic_string();
    }
    if (path_.empty()) throw std::runtime_error("no temporary directory could be made");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// The full name of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  /// Creates (or replaces) the file `name` with exactly `bytes`.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  /// The bytes of the file `name`.
  std::string Get(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(*this / name); }

 private:
  std::string path_;
};

/// Makes `dir` the current directory until the end of the scope.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedChdir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace tavlo
