#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tavlo {

/// The bytes of a whole module as they are made, in blocks that are filled
/// one after the other and never move: a module of any size grows by one
/// block at a time, without the copies and the doubled room of a string
/// that grows, and a line is built where it is kept.
class ModuleBytes {
 public:
  static constexpr std::size_t kBlock = 1 << 20;

  /// Room for `size` more bytes in one piece; Commit says how many of them
  /// were filled. A request larger than a block gets a block of its own.
  char* Room(std::size_t size) {
    if (size > room_) NewBlock(size);
    return next_;
  }
  void Commit(std::size_t size) {
    next_ += size;
    room_ -= size;
    size_ += size;
  }

  /// Appends `bytes`, across blocks when they do not fit in one.
  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (room_ == 0) NewBlock(1);
      const std::size_t take = std::min(room_, bytes.size());
      std::memcpy(next_, bytes.data(), take);
      Commit(take);
      bytes.remove_prefix(take);
    }
  }

  std::size_t size() const { return size_; }

  /// Calls `visit(piece)` for the bytes in order, a block at a time.
  template <typename Visit>
  void ForEachPiece(Visit&& visit) const {
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
      const std::size_t used = k + 1 == blocks_.size() ? static_cast<std::size_t>(next_ - blocks_[k].get()) : used_[k];
      if (used != 0) visit(std::string_view(blocks_[k].get(), used));
    }
  }

 private:
  void NewBlock(std::size_t size) {
    if (!blocks_.empty()) used_.push_back(static_cast<std::size_t>(next_ - blocks_.back().get()));
    const std::size_t room = std::max(size, kBlock);
    blocks_.push_back(std::unique_ptr<char[]>(new char[room]));
    next_ = blocks_.back().get();
    room_ = room;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> used_;  // the bytes of each block before the last
  char* next_ = nullptr;
  std::size_t room_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tavlo
