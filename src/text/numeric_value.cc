/*
 * Turns the front of a BASIC text into a double, and a double into a 16-bit setting. numericValue
 * answers short all-digit texts itself; otherwise it skips leading blanks, cuts a window of
 * kMaxNumberBytes and hands it to RadixValue if it starts with "&", or else to DecimalValue. Both
 * readers stop at the first byte that does not fit and ignore what follows, apart from checking a
 * type mark there. Failures leave as a RuntimeError, not as a special value.
 */
#include "text/numeric_value.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

// Only this many bytes, counted from the first byte that is not blank, take
// part in reading a number.
constexpr std::size_t kMaxNumberBytes = 255;
constexpr int kSignificantDigits = 18;
// Every whole number of this many decimal digits is exact in a double.
constexpr std::size_t kExactDigits = 15;
// Exponents beyond this already overflow or underflow every double.
constexpr long kExponentClamp = 100000;

[[noreturn]] void ThrowTypeMismatch() { throw RuntimeError(ErrorKind::TypeMismatch, ErrorSite::TypeMark); }

bool IsNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int RadixDigit(char c, int radix) {
  int d;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else {
    return -1;
  }
  // A digit too large for the radix ends the number just as a foreign letter does: '9' with radix
  // 8 gives -1.
  return d < radix ? d : -1;
}

// "&H1F", "&O17", "&17": `t` starts at the "&".
double RadixValue(std::string_view t) {
  std::size_t i = 1;
  int radix = 8;
  if (i < t.size() && (t[i] == 'H' || t[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < t.size() && (t[i] == 'O' || t[i] == 'o')) {
    ++i;
  }
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  std::uint32_t accumulated = 0;
  bool anyDigit = false;
  for (; i < t.size(); ++i) {
    int d = RadixDigit(t[i], radix);
    if (d < 0) break;
    // Unsigned arithmetic wraps modulo 2^32, so of a long hex run only the last eight digits
    // count.
    accumulated = accumulated * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(d);
    anyDigit = true;
  }
  if (!anyDigit) return 0;
  double value;
  // Up to 0xFFFF the digits are a 16-bit pattern: &HFFFF is 65535 and reads as -1, while a
  // trailing "&" keeps 65535. Larger patterns are read as signed 32-bit, so &HFFFFFFFF is -1 as
  // well.
  if (accumulated <= 0xFFFFu) {
    if (i < t.size() && t[i] == '&') {
      value = accumulated;
      ++i;
    } else {
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(accumulated));
    }
  } else {
    value = static_cast<std::int32_t>(accumulated);
  }
  if (negative) value = -value;
  // The range is tested after the signed reading, so &HFFFF% passes as -1 and &H10000% is refused.
  if (i < t.size() && t[i] == '%' && (value < -32768 || value > 32767)) ThrowTypeMismatch();
  return value;
}

double DecimalValue(std::string_view t) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < t.size() && IsNumberBlank(t[i])) ++i;
  };
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }

  char digits[kSignificantDigits + 1];
  int digitCount = 0;
  long exponent = 0;  // value = digits * 10^exponent
  bool anyDigit = false;
  bool seenPoint = false;
  bool seenExponent = false;
  for (;;) {
    skipBlanks();
    if (i >= t.size()) break;
    char c = t[i];
    if (IsDigit(c)) {
      anyDigit = true;
      // Leading zeros take no place among the kept digits, yet those after the point still shift
      // the exponent: 0.000125 becomes "125" with exponent -6.
      if (digitCount == 0 && c == '0') {
        if (seenPoint) --exponent;
      } else if (digitCount < kSignificantDigits) {
        digits[digitCount++] = c;
        if (seenPoint) --exponent;
      } else if (!seenPoint) {
        // A digit past the 18th is dropped, but before the point it still multiplies by ten: a
        // 22-digit number keeps 18 digits and exponent 4.
        ++exponent;
      }
      ++i;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      ++i;
    } else {
      break;
    }
  }

  // The letter counts as an exponent even with no digits after it: "1E" is 1, but "1E%" is a type
  // mismatch.
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    seenExponent = true;
    ++i;
    skipBlanks();
    bool exponentNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      exponentNegative = t[i] == '-';
      ++i;
    }
    long written = 0;
    for (;;) {
      skipBlanks();
      if (i >= t.size() || !IsDigit(t[i])) break;
      // Further digits are consumed but no longer added, which keeps `written` below 1000000 and
      // clear of overflow.
      if (written < kExponentClamp) written = written * 10 + (t[i] - '0');
      ++i;
    }
    exponent += exponentNegative ? -written : written;
  }

  double value = 0;
  if (digitCount > 0) {
    if (exponent > kExponentClamp) exponent = kExponentClamp;
    if (exponent < -kExponentClamp) exponent = -kExponentClamp;
    // The literal has the form 125e-6, without a decimal point, so the locale cannot affect
    // strtod, which does the only rounding.
    std::string literal(digits, static_cast<std::size_t>(digitCount));
    literal += 'e';
    literal += std::to_string(exponent);
    value = std::strtod(literal.c_str(), nullptr);
    // strtod gives infinity when the number is too large, and DBL_MAX itself is refused too.
    // Underflow passes as zero or a tiny value. The sign is applied later, so one test serves both
    // signs.
    if (!(value < DBL_MAX)) throw RuntimeError(ErrorKind::Overflow, ErrorSite::NumberOverflow);
  }
  if (negative) value = -value;

  skipBlanks();
  if (i < t.size()) {
    bool digitsAlone = anyDigit && !seenPoint && !seenExponent;
    switch (t[i]) {
      case '%':
        if (!digitsAlone || value < -32768 || value > 32767) ThrowTypeMismatch();
        break;
      case '&':
        if (!digitsAlone || value < -2147483648.0 || value > 2147483647.0) ThrowTypeMismatch();
        break;
      default:
        break;
    }
  }
  return value;
}

}  // namespace

double numericValue(std::string_view text) {
  // A line number is a short run of digits and nothing else; its value is the
  // whole number itself, exact in a double, so no decimal conversion is needed.
  if (!text.empty() && text.size() <= kExactDigits) {
    std::uint64_t whole = 0;
    std::size_t k = 0;
    while (k < text.size() && IsDigit(text[k])) whole = whole * 10 + static_cast<std::uint64_t>(text[k++] - '0');
    if (k == text.size()) return static_cast<double>(whole);
  }
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) ++start;
  // The window starts after the blanks, so they use up none of it. A text of blanks alone leaves
  // it empty, and DecimalValue then gives 0.
  std::string_view t = text.substr(start, kMaxNumberBytes);
  if (!t.empty() && t[0] == '&') return RadixValue(t);
  return DecimalValue(t);
}

std::int16_t toSetting(double number) {
  double rounded = std::nearbyint(number);
  // The negated form also refuses a NaN, for which both comparisons are false. The cast below is
  // defined only once the range holds.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
    throw RuntimeError(ErrorKind::Overflow, ErrorSite::SettingOverflow);
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace tavlo
