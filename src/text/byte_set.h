#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "text/vector_scan.h"

namespace tavlo {

namespace vector_scan {

/// The matcher of a set of up to kMembers bytes on the lanes `Lanes`: a
/// compare with each member, the unused places repeating the first.
template <typename Lanes>
class SetMatch {
 public:
  static constexpr std::size_t kMembers = 8;

  /// `members` holds 1 to kMembers bytes.
  explicit SetMatch(std::string_view members) : narrow_(members.size() <= 4) {
    for (std::size_t k = 0; k < kMembers; ++k) {
      const char c = members[k < members.size() ? k : 0];
      splats_[k] = Lanes::Splat(c);
      table_[static_cast<unsigned char>(c)] = true;
    }
  }

  template <typename L, Runs>
  TAVLO_ALWAYS_INLINE unsigned Chunk(typename L::Vec x) const {
    static_assert(std::is_same_v<L, Lanes>);
    typename L::Vec hit = L::Or(L::Or(L::Eq(x, splats_[0]), L::Eq(x, splats_[1])),
                                L::Or(L::Eq(x, splats_[2]), L::Eq(x, splats_[3])));
    if (!narrow_) {
      hit = L::Or(hit, L::Or(L::Or(L::Eq(x, splats_[4]), L::Eq(x, splats_[5])),
                             L::Or(L::Eq(x, splats_[6]), L::Eq(x, splats_[7]))));
    }
    return L::Bits(hit);
  }
  bool Byte(char c) const { return table_[static_cast<unsigned char>(c)]; }

 private:
  typename Lanes::Vec splats_[kMembers];
  std::array<bool, 256> table_{};
  bool narrow_;
};

}  // namespace vector_scan

/// A small set of bytes that a scan stops at. Texts are mostly bytes that
/// matter to nobody, so the scan compares 16 bytes at a time where the
/// machine can (sets of up to kWideMembers bytes) and uses a table otherwise.
/// ByteSet("\r\n").Find("ab\ncd", 0) is 2.
class ByteSet {
 public:
  static constexpr std::size_t kWideMembers = vector_scan::SetMatch<vector_scan::NativeLanes>::kMembers;

  explicit ByteSet(std::string_view members)
      : wide_(vector_scan::kWideLanes && !members.empty() && members.size() <= kWideMembers),
        match_(members.empty() ? std::string_view("\0", 1) : members) {
    for (const char c : members) table_[static_cast<unsigned char>(c)] = true;
  }

  bool Contains(char c) const { return table_[static_cast<unsigned char>(c)]; }

  /// Calls `visit(i)` for every position i from `from` on whose byte is in the
  /// set, in order, while it returns true. Returns the position at which it
  /// returned false, or text.size(): "a:b:c" with ":" visits 1 and 3.
  template <typename Visit>
  std::size_t Scan(std::string_view text, std::size_t from, Visit&& visit) const {
    if (wide_) return vector_scan::ScanMatches<vector_scan::NativeLanes>(text, from, match_, visit);
    const std::size_t n = text.size();
    for (std::size_t i = from; i < n; ++i) {
      if (table_[static_cast<unsigned char>(text[i])] && !visit(i)) return i;
    }
    return n;
  }

  /// The first position from `from` on whose byte is in the set, or text.size().
  std::size_t Find(std::string_view text, std::size_t from) const {
    return Scan(text, from, [](std::size_t) { return false; });
  }

 private:
  bool wide_;
  vector_scan::SetMatch<vector_scan::NativeLanes> match_;
  std::array<bool, 256> table_{};
};

}  // namespace tavlo
