#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlo {

/// A small set of bytes that a scan stops at. Texts are mostly bytes that
/// matter to nobody, so the scan compares 16 bytes at a time where the
/// machine can (sets of up to kWideMembers bytes) and uses a table otherwise.
/// ByteSet("\r\n").Find("ab\ncd", 0) is 2.
class ByteSet {
 public:
  static constexpr std::size_t kWideMembers = 8;

  explicit ByteSet(std::string_view members) {
    for (const char c : members) table_[static_cast<unsigned char>(c)] = true;
#if defined(__SSE2__)
    wide_ = !members.empty() && members.size() <= kWideMembers;
    for (std::size_t k = 0; wide_ && k < kWideMembers; ++k) {
      // Unused places repeat the first member, which changes nothing.
      splats_[k] = _mm_set1_epi8(members[k < members.size() ? k : 0]);
    }
    narrow_ = members.size() <= 4;
#endif
  }

  bool Contains(char c) const { return table_[static_cast<unsigned char>(c)]; }

  /// Calls `visit(i)` for every position i from `from` on whose byte is in the
  /// set, in order, while it returns true. Returns the position at which it
  /// returned false, or text.size(): "a:b:c" with ":" visits 1 and 3.
  template <typename Visit>
  std::size_t Scan(std::string_view text, std::size_t from, Visit&& visit) const {
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    if (wide_ && n >= 16) {
      const char* p = text.data();
      for (; i + 16 <= n; i += 16) {
        if (std::size_t at = Visit16(Match(p + i), i, visit); at != kGoOn) return at;
      }
      // The last 16 bytes of the text, less those already looked at.
      if (i < n) {
        if (std::size_t at = Visit16(Match(p + n - 16) >> (16 - (n - i)), i, visit); at != kGoOn) return at;
      }
      return n;
    }
    if (wide_ && n >= 8 && i < n) {
      // Bytes 0 to 7 and the last eight, less the bits of their overlap.
      const char* p = text.data();
      const unsigned both = Match(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8))));
      const unsigned mask = ((both & 0xFFu) | ((both >> 8 >> (16 - n)) << 8)) & (~0u << i);
      if (std::size_t at = Visit16(mask, 0, visit); at != kGoOn) return at;
      return n;
    }
#endif
    for (; i < n; ++i) {
      if (table_[static_cast<unsigned char>(text[i])] && !visit(i)) return i;
    }
    return n;
  }

  /// The first position from `from` on whose byte is in the set, or text.size().
  std::size_t Find(std::string_view text, std::size_t from) const {
    return Scan(text, from, [](std::size_t) { return false; });
  }

 private:
#if defined(__SSE2__)
  static constexpr std::size_t kGoOn = static_cast<std::size_t>(-1);

  // Visits the positions `base` + k for the bits k of `mask`, lowest first;
  // the position where `visit` said stop, or kGoOn.
  template <typename Visit>
  static std::size_t Visit16(unsigned mask, std::size_t base, Visit& visit) {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(mask));
      if (!visit(at)) return at;
    }
    return kGoOn;
  }

  // One bit for each of the 16 bytes at `p` that is in the set.
  unsigned Match(const char* p) const { return Match(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

  unsigned Match(__m128i chunk) const {
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, splats_[0]), _mm_cmpeq_epi8(chunk, splats_[1])),
                               _mm_or_si128(_mm_cmpeq_epi8(chunk, splats_[2]), _mm_cmpeq_epi8(chunk, splats_[3])));
    if (!narrow_) {
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, splats_[4]),
                                                        _mm_cmpeq_epi8(chunk, splats_[5])),
                                           _mm_or_si128(_mm_cmpeq_epi8(chunk, splats_[6]),
                                                        _mm_cmpeq_epi8(chunk, splats_[7]))));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  }

  __m128i splats_[kWideMembers];
  bool wide_ = false;
  bool narrow_ = false;
#endif
  std::array<bool, 256> table_{};
};

}  // namespace tavlo
