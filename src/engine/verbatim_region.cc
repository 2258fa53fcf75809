#include "engine/verbatim_region.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/lexing.h"
#include "text/text.h"

namespace tavlo {
namespace {

constexpr std::string_view kWord = "TAVLO:";

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Indentation is looked at 16 bytes at a time: most lines are indented,
  // each by another count of blanks, and a loop over the bytes would stop
  // at the first other byte mispredicted.
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const unsigned blanks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, tab))));
    if (blanks != 0xFFFFu) return text.substr(i + static_cast<std::size_t>(__builtin_ctz(~blanks)));
  }
#endif
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// Whether the bytes at `p` are kWord in any case. A byte with its 0x20 bit
// set is a lower-case letter exactly when the byte was that letter in either
// case.
bool IsWordAt(const char* p) {
  return (p[0] | 0x20) == 't' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'v' && (p[3] | 0x20) == 'l' &&
         (p[4] | 0x20) == 'o' && p[5] == ':';
}

// Whether kWord, in any case, stands among the `size` bytes at `bytes`. Each
// part of a module is looked through before it is formatted: 16 places at a
// time are sifted by the word's colon and its V, and only the few that have
// both are looked at.
bool HoldsWord(const char* bytes, std::size_t size) {
  static_assert(kWord.size() == 6);
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i colon = _mm_set1_epi8(':'), v = _mm_set1_epi8('v'), caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 + 5 <= size; i += 16) {
    const __m128i colons = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 5)), colon);
    const __m128i vs =
        _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 2)), caseBit), v);
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(colons, vs))); mask != 0;
         mask &= mask - 1) {
      if (IsWordAt(bytes + i + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
    }
  }
#endif
  for (; i + kWord.size() <= size; ++i) {
    if (IsWordAt(bytes + i)) return true;
  }
  return false;
}

}  // namespace

VerbatimMarker VerbatimMarkerOf(std::string_view line) {
  // Most lines hold no colon, and a marker's word ends in one.
  if (line.find(':') == std::string_view::npos) return VerbatimMarker::None;
  std::string_view text = SkipBlanks(line);
  if (!text.empty() && text[0] == '\'') {
    text.remove_prefix(1);
  } else if (IsRemAt(text, 0)) {
    text.remove_prefix(3);
  } else {
    return VerbatimMarker::None;
  }
  text = SkipBlanks(text);
  if (text.size() < kWord.size() || !EqualsUpper(text.substr(0, kWord.size()), kWord)) return VerbatimMarker::None;
  const std::string_view what = TrimBlanks(text.substr(kWord.size()));
  if (EqualsUpper(what, "OFF")) return VerbatimMarker::Off;
  if (EqualsUpper(what, "ON")) return VerbatimMarker::On;
  return VerbatimMarker::None;
}

bool MayHoldVerbatimMarker(std::string_view bytes) {
  return bytes.find('\0') != std::string_view::npos || HoldsWord(bytes.data(), bytes.size());
}

}  // namespace tavlo
