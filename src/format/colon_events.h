#pragma once

#include <cstddef>
#include <string_view>

#include "text/byte_set.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlo {

// Where the bytes stand at which cutting a statement can decide something,
// found one after the other: the statement splitters and the lone-statement
// cut read them and check each in turn.

// The events of a line as a ByteSet finds them.
class ByteEvents {
 public:
  ByteEvents(const ByteSet& set, std::string_view line) : set_(set), line_(line) {}
  std::size_t Next(std::size_t from) const { return set_.Find(line_, from); }

 private:
  const ByteSet& set_;
  std::string_view line_;
};

#if defined(__SSE2__)

// The positions, in order, of the bytes at which cutting a line at its
// colons can decide something: a quote, an apostrophe, a colon, and the N
// and M (in any case) that may end THEN and REM, which the caller checks.
// The line is looked at 16 bytes at a time, with no load outside it.
class ColonEvents {
 public:
  explicit ColonEvents(std::string_view line) : p_(line.data()), n_(line.size()) { mask_ = At(0); }

  // The next position from `from` on, or the line's length.
  std::size_t Next(std::size_t from) {
    if (from >= n_) return n_;
    if (from >= base_ + 16) {
      base_ = from & ~std::size_t{15};
      mask_ = At(base_);
    }
    unsigned mask = mask_ & (~0u << (from - base_));
    while (mask == 0) {
      base_ += 16;
      if (base_ >= n_) {
        mask_ = 0;
        return n_;
      }
      mask = mask_ = At(base_);
    }
    return base_ + static_cast<std::size_t>(__builtin_ctz(mask));
  }

  // The events of the 16 bytes of `p` from `base` on, less those at `n`
  // and beyond.
  static unsigned At(const char* p, std::size_t n, std::size_t base) {
    if (base + 16 <= n) return Events(Load(p + base));
    if (n >= 16) return Events(Load(p + n - 16)) >> (base - (n - 16));  // the last 16, less those before base
    // A line shorter than 16 bytes (base is 0).
    if (n >= 8) {
      // Bytes 0 to 7 and the last eight, less the bits of their overlap.
      const unsigned both = Events(_mm_unpacklo_epi64(Load8(p), Load8(p + n - 8)));
      return (both & 0xFFu) | ((both >> 8) << (n - 8));
    }
    unsigned mask = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = p[i];
      const char folded = static_cast<char>(c & 0xDF);
      if (c == '"' || c == '\'' || c == ':' || folded == 'N' || folded == 'M') mask |= 1u << i;
    }
    return mask;
  }

 private:
  static unsigned Events(__m128i x) {
    auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // A letter's upper case; no other byte becomes one.
    const __m128i folded = _mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xDF)));
    const __m128i marks = _mm_or_si128(_mm_or_si128(is(x, '"'), is(x, '\'')), is(x, ':'));
    const __m128i letters = _mm_or_si128(is(folded, 'N'), is(folded, 'M'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(marks, letters)));
  }

  static __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static __m128i Load8(const char* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

  unsigned At(std::size_t base) const { return At(p_, n_, base); }

  const char* p_;
  std::size_t n_;
  std::size_t base_ = 0;
  unsigned mask_ = 0;
};

#endif

}  // namespace tavlo
