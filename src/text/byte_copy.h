#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavlo {

/// The bytes PutSpaces may write past the spaces asked for.
inline constexpr std::size_t kSpacesSlack = 16;

/// Copies the `size` bytes at `from` to `p`. The pieces of a line are mostly
/// short: up to 32 bytes go without a call, by two loads and two stores that
/// may overlap, none of them outside the run.
inline void CopyBytes(char* p, const char* from, std::size_t size) {
  if (size > 32) {
    std::memcpy(p, from, size);
  } else if (size > 16) {
    char head[16], tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + size - 16, 16);
    std::memcpy(p, head, 16);
    std::memcpy(p + size - 16, tail, 16);
  } else if (size >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(p, &head, 8);
    std::memcpy(p + size - 8, &tail, 8);
  } else if (size >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(p, &head, 4);
    std::memcpy(p + size - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) p[i] = from[i];
  }
}

/// Writes `count` spaces at `p`, and perhaps up to kSpacesSlack more behind
/// them, for the bytes that follow to overwrite; there must be room for them.
inline void PutSpaces(char* p, std::size_t count) {
  if (count <= 16) {
    std::memcpy(p, "                ", 16);
  } else {
    std::memset(p, ' ', count);
  }
}

}  // namespace tavlo
