#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/always_inline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlo::vector_scan {

// The scans of a line look at 16 bytes at a time: a load, compares that
// give each byte all ones or all zeros, and a move of each byte's top bit
// into a mask, bit k for byte k. The operations come in two sets of the
// same names: Sse2Lanes, where the machine has the instructions, and
// ScalarLanes, its twin in plain loops, which every build compiles (the
// tests hold the two to the same masks). A scan is written once, as a
// template over the set, and runs on NativeLanes.

/// The 16-byte operations in plain C++, lane k being byte k of the load.
struct ScalarLanes {
  struct Vec {
    unsigned char b[16];
  };

  static Vec Load(const char* p) {
    Vec v;
    std::memcpy(v.b, p, 16);
    return v;
  }
  /// The 8 bytes at `p` in lanes 0 to 7, and zero in 8 to 15.
  static Vec Load8(const char* p) {
    Vec v{};
    std::memcpy(v.b, p, 8);
    return v;
  }
  /// The 8 bytes at `low` in lanes 0 to 7 and the 8 at `high` in 8 to 15.
  static Vec Load8Pair(const char* low, const char* high) {
    Vec v;
    std::memcpy(v.b, low, 8);
    std::memcpy(v.b + 8, high, 8);
    return v;
  }
  static Vec Splat(char c) {
    Vec v;
    std::memset(v.b, static_cast<unsigned char>(c), 16);
    return v;
  }
  /// Lanes 0 to 7 from the bytes of `low`, lowest first, 8 to 15 from `high`.
  static Vec Words(std::uint64_t low, std::uint64_t high) {
    Vec v;
    for (int k = 0; k < 8; ++k) {
      v.b[k] = static_cast<unsigned char>(low >> (8 * k));
      v.b[k + 8] = static_cast<unsigned char>(high >> (8 * k));
    }
    return v;
  }
  static Vec Eq(Vec x, Vec y) {
    Vec v;
    for (int k = 0; k < 16; ++k) v.b[k] = x.b[k] == y.b[k] ? 0xFF : 0;
    return v;
  }
  static Vec Or(Vec x, Vec y) {
    for (int k = 0; k < 16; ++k) x.b[k] |= y.b[k];
    return x;
  }
  static Vec And(Vec x, Vec y) {
    for (int k = 0; k < 16; ++k) x.b[k] &= y.b[k];
    return x;
  }
  /// Each lane takes the byte `places` lanes below it; the lowest get zero.
  template <int places>
  static Vec ShiftUp(Vec x) {
    Vec v{};
    for (int k = places; k < 16; ++k) v.b[k] = x.b[k - places];
    return v;
  }
  static unsigned Bits(Vec x) {
    unsigned mask = 0;
    for (int k = 0; k < 16; ++k) mask |= static_cast<unsigned>(x.b[k] >> 7) << k;
    return mask;
  }
};

#if defined(__SSE2__)
/// The same operations in SSE2 instructions.
struct Sse2Lanes {
  using Vec = __m128i;

  static Vec Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vec Load8(const char* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static Vec Load8Pair(const char* low, const char* high) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
  }
  static Vec Splat(char c) { return _mm_set1_epi8(c); }
  static Vec Words(std::uint64_t low, std::uint64_t high) {
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  }
  static Vec Eq(Vec x, Vec y) { return _mm_cmpeq_epi8(x, y); }
  static Vec Or(Vec x, Vec y) { return _mm_or_si128(x, y); }
  static Vec And(Vec x, Vec y) { return _mm_and_si128(x, y); }
  template <int places>
  static Vec ShiftUp(Vec x) {
    return _mm_slli_si128(x, places);
  }
  static unsigned Bits(Vec x) { return static_cast<unsigned>(_mm_movemask_epi8(x)); }
};
using NativeLanes = Sse2Lanes;
/// Whether NativeLanes are instructions that take 16 bytes at once.
inline constexpr bool kWideLanes = true;
#else
using NativeLanes = ScalarLanes;
inline constexpr bool kWideLanes = false;
#endif

/// The lanes of `x` equal to `c`, all ones, the others zero.
template <typename L>
TAVLO_ALWAYS_INLINE inline typename L::Vec Is(typename L::Vec x, char c) {
  return L::Eq(x, L::Splat(c));
}

/// The lowest set bit of a non-zero mask.
inline std::size_t LowestBit(unsigned mask) { return static_cast<std::size_t>(__builtin_ctz(mask)); }

/// Where the runs of bytes loaded together begin: there the bytes before
/// lie outside the load. `kOne` for 16 bytes in a row; `kTwo` for two runs
/// of eight (the first eight bytes and the last eight of a shorter text).
enum class Runs { kOne, kTwo };

/// A matcher has
///   template <typename L, Runs runs> unsigned Chunk(typename L::Vec x) const;
/// a bit for each of the 16 lanes of `x` that it matches, and
///   bool Byte(char c) const;
/// for the bytes of a text too short for a load, which must match at least
/// what Chunk matches at the same place.

/// The bits of the bytes from `base` to base + 15 of the `n` bytes at `p`
/// that `match` matches, less those at `n` and beyond, bit k for byte
/// base + k; `base` is 0 when n < 16, and below n. No byte outside the text
/// is loaded: the last 16 bytes stand in for a short block at the end, and
/// the first eight and the last eight for a text of 8 to 15 bytes (where
/// their overlap may match by either run).
template <typename L, typename Match>
TAVLO_ALWAYS_INLINE inline unsigned MaskAt(const char* p, std::size_t n, std::size_t base, const Match& match) {
  if (base + 16 <= n) return match.template Chunk<L, Runs::kOne>(L::Load(p + base));
  if (n >= 16) return match.template Chunk<L, Runs::kOne>(L::Load(p + n - 16)) >> (base - (n - 16));
  if (n >= 8) {
    const unsigned both = match.template Chunk<L, Runs::kTwo>(L::Load8Pair(p, p + n - 8));
    return (both & 0xFFu) | ((both >> 8) << (n - 8));
  }
  unsigned mask = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (match.Byte(p[i])) mask |= 1u << i;
  }
  return mask;
}

/// Calls `visit(i)` for every position i from `from` on of `text` whose byte
/// `match` matches, in order, while it returns true; returns the position
/// where it returned false, or text.size(). Each block of 16 bytes is loaded
/// once and its positions taken in order off its mask.
template <typename L, typename Match, typename Visit>
TAVLO_ALWAYS_INLINE inline std::size_t ScanMatches(std::string_view text, std::size_t from, const Match& match,
                                                   Visit& visit) {
  const std::size_t n = text.size();
  if (from >= n) return n;
  const char* p = text.data();
  if (n < 16) {
    for (unsigned mask = MaskAt<L>(p, n, 0, match) & (~0u << from); mask != 0; mask &= mask - 1) {
      const std::size_t i = LowestBit(mask);
      if (!visit(i)) return i;
    }
    return n;
  }
  for (std::size_t base = from; base < n; base += 16) {
    for (unsigned mask = MaskAt<L>(p, n, base, match); mask != 0; mask &= mask - 1) {
      const std::size_t i = base + LowestBit(mask);
      if (!visit(i)) return i;
    }
  }
  return n;
}

/// The number of bytes from `start` on of `text` that `match` matches, up
/// to the first it does not. A line's indentation is looked at 16 bytes at
/// a time, and its end by a load of the last 16 or 8 bytes, which may
/// overlap those looked at already but lie in the text: no loop over the
/// bytes of a short run, which would end where the branch is mispredicted.
template <typename L, typename Match>
TAVLO_ALWAYS_INLINE inline std::size_t CountMatching(std::string_view text, std::size_t start, const Match& match) {
  std::size_t i = start;
  const std::size_t n = text.size();
  if (i >= n) return 0;
  const char* p = text.data();
  auto others = [&](typename L::Vec x) { return ~match.template Chunk<L, Runs::kOne>(x) & 0xFFFFu; };
  auto others8 = [&](std::size_t at) {
    return ~match.template Chunk<L, Runs::kOne>(L::Load8(p + at)) & 0xFFu;
  };
  for (; i + 16 <= n; i += 16) {
    const unsigned found = others(L::Load(p + i));
    if (found != 0) return i + LowestBit(found) - start;
  }
  // The bits of the bytes before i are shifted off.
  if (n >= 16) {
    if (i == n) return n - start;
    const std::size_t from = n - 16;  // i is past it
    const unsigned found = others(L::Load(p + from)) >> (i - from);
    return (found == 0 ? n : i + LowestBit(found)) - start;
  }
  if (n - i >= 8) {
    const unsigned found = others8(i);
    if (found != 0) return i + LowestBit(found) - start;
    i += 8;
  }
  if (n >= 8) {
    if (i == n) return n - start;
    const std::size_t from = n - 8;  // i is past it
    const unsigned found = others8(from) >> (i - from);
    return (found == 0 ? n : i + LowestBit(found)) - start;
  }
  while (i < n && match.Byte(p[i])) ++i;
  return i - start;
}

/// Spaces and TABs, the blanks of source text.
struct Blanks {
  template <typename L, Runs>
  TAVLO_ALWAYS_INLINE unsigned Chunk(typename L::Vec x) const {
    return L::Bits(L::Or(Is<L>(x, ' '), Is<L>(x, '\t')));
  }
  bool Byte(char c) const { return c == ' ' || c == '\t'; }
};

/// Spaces only.
struct Spaces {
  template <typename L, Runs>
  TAVLO_ALWAYS_INLINE unsigned Chunk(typename L::Vec x) const {
    return L::Bits(Is<L>(x, ' '));
  }
  bool Byte(char c) const { return c == ' '; }
};

/// The number of blanks that text[start...] begins with: the one blank
/// skipper of the scans.
template <typename L = NativeLanes>
inline std::size_t LeadingBlanks(std::string_view text, std::size_t start) {
  return CountMatching<L>(text, start, Blanks{});
}

/// The number of leading bytes that `a` and `b`, `size` bytes each, share.
template <typename L = NativeLanes>
inline std::size_t EqualPrefix(const char* a, const char* b, std::size_t size) {
  std::size_t i = 0;
  if (size >= 16) {
    auto differ = [&](std::size_t at) { return ~L::Bits(L::Eq(L::Load(a + at), L::Load(b + at))) & 0xFFFFu; };
    for (; i + 16 <= size; i += 16) {
      if (const unsigned d = differ(i); d != 0) return i + LowestBit(d);
    }
    if (i == size) return size;
    // The last 16 bytes; those before i are already known to be equal.
    const unsigned d = differ(size - 16);
    return d == 0 ? size : size - 16 + LowestBit(d);
  }
  // Eight bytes at a time: the first that differs is the lowest set byte of
  // their difference, where the lowest byte of a word is its first.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= size; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
    }
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

}  // namespace tavlo::vector_scan
