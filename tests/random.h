#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavlo::testing_support {

/// The tests' one generator of random inputs: the same numbers for the same
/// seed on every machine and with every standard library (a 64-bit linear
/// congruential generator, of which the high bits are taken).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  /// A number from 0 to n - 1; n must not be 0.
  std::size_t Below(std::size_t n) { return Next() % n; }
  /// True `percent` times in a hundred.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  template <std::size_t N>
  std::string_view Pick(const std::string_view (&options)[N]) {
    return options[Below(N)];
  }

 private:
  std::uint64_t state_;
};

}  // namespace tavlo::testing_support
