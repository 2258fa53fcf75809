#include "text/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavlo {
namespace {

constexpr int kDigits = 16;

// The 16 significant digits of `magnitude` (> 0), rounded half up on its
// exact decimal value, and the power of ten of the first digit.
void SignificantDigits(double magnitude, char (&digits)[kDigits + 1], int& firstPower) {
  if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
    // A whole number below 10^16 has at most 16 digits: exact, no rounding.
    std::uint64_t whole = static_cast<std::uint64_t>(magnitude);
    char buffer[24];
    int n = std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(whole));
    std::memset(digits, '0', kDigits);
    std::memcpy(digits, buffer, static_cast<std::size_t>(n));
    firstPower = n - 1;
    return;
  }
  // glibc prints the exact decimal expansion of a double when asked for
  // enough digits (at most 767 are significant), so the tie test below sees
  // the true value rather than a value already rounded to even.
  char buffer[800];
  std::snprintf(buffer, sizeof buffer, "%.780e", magnitude);
  const char* exponentMark = std::strchr(buffer, 'e');
  firstPower = std::atoi(exponentMark + 1);
  // buffer is "d.ddd...e+XX": collect the digits without the point.
  char all[kDigits + 1];
  all[0] = buffer[0];
  std::memcpy(all + 1, buffer + 2, kDigits);  // digits 2..17
  bool roundUp = all[kDigits] >= '5';
  std::memcpy(digits, all, kDigits);
  if (roundUp) {
    int k = kDigits - 1;
    while (k >= 0 && digits[k] == '9') digits[k--] = '0';
    if (k >= 0) {
      ++digits[k];
    } else {
      digits[0] = '1';
      ++firstPower;
    }
  }
}

}  // namespace

Text numberText(double number) {
  Text result(std::signbit(number) && number != 0 ? "-" : " ");
  double magnitude = std::fabs(number);
  if (magnitude == 0 || !std::isfinite(magnitude)) {
    result += "0 ";
    return result;
  }
  if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
    // A whole number of up to 16 digits is written plainly, digit for digit.
    char whole[kDigits];
    int n = 0;
    for (auto left = static_cast<std::uint64_t>(magnitude); left != 0; left /= 10) {
      whole[kDigits - ++n] = static_cast<char>('0' + left % 10);
    }
    result.append(whole + kDigits - n, static_cast<std::size_t>(n));
    result += ' ';
    return result;
  }
  char digits[kDigits + 1];
  int firstPower = 0;
  SignificantDigits(magnitude, digits, firstPower);
  int n = kDigits;
  while (n > 1 && digits[n - 1] == '0') --n;
  int e = firstPower - (n - 1);  // value = digits[0..n) * 10^e
  std::string_view m(digits, static_cast<std::size_t>(n));

  if (std::abs(e) <= 16 && e + n <= 16) {
    if (e >= 0) {
      result += m;
      result.append(static_cast<std::size_t>(e), '0');
    } else {
      int whole = n + e;
      if (whole > 0) {
        result += m.substr(0, static_cast<std::size_t>(whole));
        result += '.';
        result += m.substr(static_cast<std::size_t>(whole));
      } else {
        result += '.';
        result.append(static_cast<std::size_t>(-whole), '0');
        result += m;
      }
    }
  } else {
    result += m[0];
    if (n > 1) {
      result += '.';
      result += m.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "D%c%02d", firstPower < 0 ? '-' : '+', std::abs(firstPower));
    result += exponent;
  }
  result += ' ';
  return result;
}

}  // namespace tavlo
