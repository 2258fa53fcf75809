#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavlo {

/// The bytes past the end of what is put into a buffer that the writers of
/// this file may write over: PutSpaces stores 32 spaces at once, and the
/// bytes put after them overwrite the surplus. Every sink and buffer that a
/// line is laid out in keeps this much room behind the line, and takes the
/// number from here.
inline constexpr std::size_t kWriteSlack = 32;

namespace byte_copy {

struct Sixteen {
  char bytes[16];
};

// Copies a run of sizeof(Word) to 2 * sizeof(Word) bytes by its first and
// its last Word, which may overlap.
template <typename Word>
inline void CopyByEnds(char* p, const char* from, std::size_t size) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
  std::memcpy(p, &head, sizeof(Word));
  std::memcpy(p + size - sizeof(Word), &tail, sizeof(Word));
}

}  // namespace byte_copy

/// Copies the `size` bytes at `from` to `p`. The pieces of a line are mostly
/// short: up to 32 bytes go without a call, by two loads and two stores that
/// may overlap, none of them outside the run.
inline void CopyBytes(char* p, const char* from, std::size_t size) {
  if (size > 32) {
    std::memcpy(p, from, size);
  } else if (size > 16) {
    byte_copy::CopyByEnds<byte_copy::Sixteen>(p, from, size);
  } else if (size >= 8) {
    byte_copy::CopyByEnds<std::uint64_t>(p, from, size);
  } else if (size >= 4) {
    byte_copy::CopyByEnds<std::uint32_t>(p, from, size);
  } else {
    for (std::size_t i = 0; i < size; ++i) p[i] = from[i];
  }
}

/// Writes `count` spaces at `p`, and perhaps up to kWriteSlack more behind
/// them, for the bytes that follow to overwrite; there must be room for them.
/// The indentation of all but the deepest levels goes in two whole stores.
inline void PutSpaces(char* p, std::size_t count) {
  constexpr std::size_t kStore = 32;
  static_assert(kStore <= kWriteSlack, "a store of spaces may reach past the count by its own size");
  if (count <= kStore) {
    std::memcpy(p, "                                ", kStore);
  } else {
    std::memset(p, ' ', count);
  }
}

}  // namespace tavlo
