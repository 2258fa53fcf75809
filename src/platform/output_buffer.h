#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tavlo {

/// The bytes a console writes to a file or a pipe, gathered into blocks of
/// kSize, so that a line costs no call of the system. `emit` writes what it
/// is given: a full block, what waits at a Flush, or a write too large to
/// gather (after what waits, so that the order holds).
class OutputBuffer {
 public:
  static constexpr std::size_t kSize = 64 * 1024;

  OutputBuffer() : bytes_(std::make_unique<char[]>(kSize)) {}

  template <class Emit>
  void Put(std::string_view bytes, Emit&& emit) {
    if (bytes.size() >= kSize) {
      Flush(emit);
      emit(bytes);
      return;
    }
    if (bytes.size() < kSize - used_) {
      // Most writes are a line, or its line end, that leaves room to spare.
      std::memcpy(bytes_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    while (!bytes.empty()) {
      const std::size_t take = std::min(kSize - used_, bytes.size());
      std::memcpy(bytes_.get() + used_, bytes.data(), take);
      used_ += take;
      bytes.remove_prefix(take);
      if (used_ == kSize) Flush(emit);
    }
  }

  template <class Emit>
  void Flush(Emit&& emit) {
    if (used_ != 0) emit(std::string_view(bytes_.get(), used_));
    used_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
};

}  // namespace tavlo
