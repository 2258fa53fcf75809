#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/break_trap.h"
#include "platform/file_system.h"
#include "platform/speaker.h"

namespace tavlo {

/// A module held in memory, read as a file: at most `chunk` bytes a read, so
/// that tests can make line ends fall across reads. The bytes must outlive it.
class BytesInput : public InputFile {
 public:
  explicit BytesInput(std::string_view bytes, std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), chunk_(chunk) {}
  long Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

/// A module held in memory, read at any offset. The bytes must outlive it.
class BytesAtOffsets : public FileAtOffsets {
 public:
  explicit BytesAtOffsets(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::string_view bytes_;
};

/// A speaker that makes no sound and never waits.
class SilentSpeaker : public Speaker {
 public:
  void Queue(int, int) override {}
  void Silence() override {}
};

/// A break trap for runs that cannot be interrupted.
class NoBreakTrap : public BreakTrap {
 public:
  void Arm() override {}
  bool Pending() const override { return false; }
  const std::atomic<bool>* Flag() const override { return &never_; }

 private:
  static constexpr std::atomic<bool> never_{false};
};

}  // namespace tavlo
