#include "engine/verbatim_region.h"

#include <cstring>

#include "format/lexing.h"
#include "text/text.h"
#include "text/vector_scan.h"

namespace tavlo {
namespace {

constexpr std::string_view kWord = "TAVLO:";

std::string_view SkipBlanks(std::string_view text) { return text.substr(vector_scan::LeadingBlanks(text, 0)); }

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
  if constexpr (vector_scan::kWideLanes) {
    using L = vector_scan::NativeLanes;
    const L::Vec colon = L::Splat(':'), v = L::Splat('v'), caseBit = L::Splat(0x20);
    for (; i + 16 + 5 <= size; i += 16) {
      const L::Vec colons = L::Eq(L::Load(bytes + i + 5), colon);
      const L::Vec vs = L::Eq(L::Or(L::Load(bytes + i + 2), caseBit), v);
      for (unsigned mask = L::Bits(L::And(colons, vs)); mask != 0; mask &= mask - 1) {
        if (IsWordAt(bytes + i + vector_scan::LowestBit(mask))) return true;
      }
    }
  }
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
