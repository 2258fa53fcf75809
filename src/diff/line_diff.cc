#include "diff/line_diff.h"

#include <cstddef>
#include <unordered_map>

namespace tavlo {
namespace {

// Myers' search for the middle snake, and the divide and conquer around it,
// on two sequences of line numbers (equal lines have equal numbers).
class Differ {
 public:
  Differ(const std::vector<int>& a, const std::vector<int>& b, std::vector<bool>& removed, std::vector<bool>& added)
      : a_(a), b_(b), removed_(removed), added_(added) {
    const std::size_t size = 2 * (a.size() + b.size()) + 4;
    forward_.assign(size, 0);
    backward_.assign(size, 0);
  }

  void Compare(long aLow, long aHigh, long bLow, long bHigh) {
    while (aLow < aHigh && bLow < bHigh && a_[aLow] == b_[bLow]) ++aLow, ++bLow;
    while (aLow < aHigh && bLow < bHigh && a_[aHigh - 1] == b_[bHigh - 1]) --aHigh, --bHigh;
    if (aLow == aHigh) {
      for (long j = bLow; j < bHigh; ++j) added_[j] = true;
      return;
    }
    if (bLow == bHigh) {
      for (long i = aLow; i < aHigh; ++i) removed_[i] = true;
      return;
    }
    long x = 0, y = 0, u = 0, v = 0;
    MiddleSnake(aLow, aHigh, bLow, bHigh, x, y, u, v);
    Compare(aLow, x, bLow, y);
    Compare(u, aHigh, v, bHigh);
  }

 private:
  long& F(long k) { return forward_[static_cast<std::size_t>(k + offset_)]; }
  long& B(long k) { return backward_[static_cast<std::size_t>(k + offset_)]; }

  // Finds a snake (x, y) to (u, v) in the middle of a shortest path from
  // (aLow, bLow) to (aHigh, bHigh); the first and the last lines differ.
  void MiddleSnake(long aLow, long aHigh, long bLow, long bHigh, long& x, long& y, long& u, long& v) {
    const long n = aHigh - aLow;
    const long m = bHigh - bLow;
    const long delta = n - m;
    const bool odd = (delta & 1) != 0;
    const long limit = (n + m + 1) / 2;
    offset_ = limit + 1;
    F(1) = 0;
    B(1) = 0;
    for (long d = 0; d <= limit; ++d) {
      // Forward: the furthest x reached on diagonal k = x - y.
      for (long k = -d; k <= d; k += 2) {
        long px = (k == -d || (k != d && F(k - 1) < F(k + 1))) ? F(k + 1) : F(k - 1) + 1;
        long py = px - k;
        const long startX = px, startY = py;
        while (px < n && py < m && a_[aLow + px] == b_[bLow + py]) ++px, ++py;
        F(k) = px;
        const long back = delta - k;  // the same diagonal, counted from the end
        if (odd && back >= -(d - 1) && back <= d - 1 && F(k) + B(back) >= n) {
          x = aLow + startX, y = bLow + startY, u = aLow + px, v = bLow + py;
          return;
        }
      }
      // Backward: the same from the ends, on the reversed sequences.
      for (long k = -d; k <= d; k += 2) {
        long px = (k == -d || (k != d && B(k - 1) < B(k + 1))) ? B(k + 1) : B(k - 1) + 1;
        long py = px - k;
        const long startX = px, startY = py;
        while (px < n && py < m && a_[aHigh - 1 - px] == b_[bHigh - 1 - py]) ++px, ++py;
        B(k) = px;
        const long ahead = delta - k;
        if (!odd && ahead >= -d && ahead <= d && F(ahead) + B(k) >= n) {
          x = aHigh - px, y = bHigh - py, u = aHigh - startX, v = bHigh - startY;
          return;
        }
      }
    }
    // A path always exists; the search above ends by d = limit at the latest.
    x = u = aHigh, y = v = bHigh;
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  std::vector<bool>& removed_;
  std::vector<bool>& added_;
  std::vector<long> forward_;
  std::vector<long> backward_;
  long offset_ = 0;
};

}  // namespace

LineEdits DiffLines(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after) {
  LineEdits edits;
  edits.removed.assign(before.size(), false);
  edits.added.assign(after.size(), false);

  // Number the lines; count where each number occurs.
  std::unordered_map<std::string_view, int> numbers;
  std::vector<int> inBefore, inAfter;
  auto number = [&](std::string_view line) {
    auto [it, fresh] = numbers.try_emplace(line, static_cast<int>(numbers.size()));
    if (fresh) {
      inBefore.push_back(0);
      inAfter.push_back(0);
    }
    return it->second;
  };
  std::vector<int> a, b;
  for (std::string_view line : before) ++inBefore[static_cast<std::size_t>(number(line))];
  for (std::string_view line : after) ++inAfter[static_cast<std::size_t>(number(line))];

  // A line that the other side lacks can pair with nothing: mark it now and
  // leave it out of the search, which keeps the result the same.
  std::vector<std::size_t> aIndex, bIndex;
  auto keepShared = [&numbers](const auto& lines, const auto& inOther, auto& unpaired, auto& ids, auto& index) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int id = numbers[lines[i]];
      if (inOther[static_cast<std::size_t>(id)] == 0) {
        unpaired[i] = true;
      } else {
        ids.push_back(id);
        index.push_back(i);
      }
    }
  };
  keepShared(before, inAfter, edits.removed, a, aIndex);
  keepShared(after, inBefore, edits.added, b, bIndex);

  std::vector<bool> removed(a.size(), false), added(b.size(), false);
  Differ(a, b, removed, added).Compare(0, static_cast<long>(a.size()), 0, static_cast<long>(b.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (removed[i]) edits.removed[aIndex[i]] = true;
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (added[j]) edits.added[bIndex[j]] = true;
  }
  return edits;
}

}  // namespace tavlo
