#pragma once

#include <string_view>
#include <vector>

namespace tavlo {

/// The lines a shortest edit script removes from `before` and adds from
/// `after`. The lines left unmarked pair up in order and form a longest
/// common subsequence. {"a", "b", "c"} to {"a", "c", "d"} removes "b" and
/// adds "d".
struct LineEdits {
  std::vector<bool> removed;  ///< one flag per line of `before`
  std::vector<bool> added;    ///< one flag per line of `after`
};

/// Compares two texts line by line with Myers' O(ND) algorithm in linear
/// space. Lines found on one side only are marked before the search, so a
/// module whose every line changed costs no more than one that is alike.
LineEdits DiffLines(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after);

}  // namespace tavlo
