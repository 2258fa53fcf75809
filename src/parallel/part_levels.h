#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavlo {

/// The nesting level before each part of a module in flight, as far as the
/// parts before it give it. A part's level changes are found apart from any
/// level (they move it the same way whatever it starts at), so the level
/// before part k follows from the level before part 0 and the changes of
/// parts 0 to k - 1, once all of those are found. A part whose nesting could
/// not be followed stops that: the level after it is settled once it was
/// formatted, and so is any level worked out that proves wrong.
///
/// Holds no lock: its user serialises the calls. Keeps `ring` parts from the
/// last settled one on; a part further ahead must not be found before that.
class PartLevels {
 public:
  explicit PartLevels(std::size_t ring);

  /// Part k was read and its nesting followed: `changes` are its level
  /// changes, which must stay as they are until the part is settled past;
  /// null when its nesting could not be followed. Returns whether the level
  /// before some part became known.
  bool Found(std::uint64_t k, const std::vector<std::int16_t>* changes);

  /// The level before part k, once it follows from the parts before it.
  std::optional<std::int16_t> Before(std::uint64_t k) const;

  /// The level before part k is `level`, now that the part before it was
  /// formatted: a level worked out otherwise for it is put right, with every
  /// level that followed from it.
  void Settle(std::uint64_t k, std::int16_t level);

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  struct Entry {
    std::uint64_t part = kNone;
    const std::vector<std::int16_t>* changes = nullptr;
    std::optional<std::int16_t> level;
  };

  Entry& At(std::uint64_t k) { return entries_[k % entries_.size()]; }
  const Entry& At(std::uint64_t k) const { return entries_[k % entries_.size()]; }
  bool Advance();

  std::vector<Entry> entries_;  // part k in entry k % size, when it was found
  std::uint64_t frontier_ = 0;  // the first part whose level after is not known
  std::int16_t frontierLevel_ = 0;  // the level before it
};

}  // namespace tavlo
