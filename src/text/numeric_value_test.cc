/*
 * Runs numericValue, toSetting and Wrap over tables of inputs and compares each result exactly,
 * except for one huge value checked by its logarithm. Failures go through ErrorOf, whose result is
 * compared with an ErrorKind, or with nullopt where nothing may be thrown. The tests share no
 * state, so a new rule usually needs just another row.
 */
#include "text/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "test_support.h"

namespace tavlo {
namespace {

struct ValueCase {
  std::string_view in;
  double want;
};

// An "E" or "D" with no exponent digits after it ends the number: "10 END" and "10 DATA 5" stay
// 10, while "10 E5" is 1000000.
TEST(NumericValueTest, ReadsNumbersAsBasicDoes) {
  const ValueCase cases[] = {
      {"10 PRINT X", 10},  {"1 2 3", 123},        {"10 20 X", 1020},  {"10 END", 10},
      {"10 E5", 1000000},  {"10 DATA 5", 10},     {"PRINT 5", 0},     {"", 0},
      {".5", 0.5},         {"- 3", -3},           {"1D2", 100},       {"1.5.3", 1.5},
      {"1E-400", 0},       {"8%", 8},             {"  \t\n42", 42},   {"+7", 7},
      {"-", 0},            {"1e+2", 100},         {"2d-1", 0.2},      {"1E", 1},
      {"5-3", 5},          {"1 . 5", 1.5},        {"3\r4", 34},       {"007", 7},
      {"0.000125", 0.000125}, {"12#", 12},        {"1.5!", 1.5},      {"-32768%", -32768},
      {"2147483647&", 2147483647.0}, {"1.5 x", 1.5},
      // 18 significant digits count; later ones only move the point.
      {"1234567890123456789012", 1.23456789012345678e21},
      {"0.00000000000000000012345678901234567899", 1.2345678901234567e-19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(numericValue(c.in), c.want);
  }
}

// Values that fit 16 bits wrap: &HFFFF is 65535 - 65536 = -1, while a trailing "&" keeps 65535.
// Unlike in decimal numbers, a blank ends the digits, so "&H1 0" is 1.
TEST(NumericValueTest, RadixForms) {
  const ValueCase cases[] = {
      {"&h1f", 31},     {"&H", 0},         {"&HFFFF", -1},     {"&H8000", -32768}, {"&HFFFF&", 65535},
      {"&H10000", 65536}, {"&O17", 15},    {"&17", 15},        {"&o", 0},          {"&9", 0},
      {"&HFFFFFFFF", -1}, {"&H7FFF", 32767}, {"&H-10", -16},   {"&", 0},           {"&H1 0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(numericValue(c.in), c.want);
  }
}

TEST(NumericValueTest, NearestDouble) {
  // Correct rounding needs the decimal digits handed over whole.
  EXPECT_EQ(numericValue("0.1"), 0.1);
  // 2^53 + 1 lies halfway between two doubles; the tie goes to the even one.
  EXPECT_EQ(numericValue("9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(numericValue("2.2250738585072014E-308"), 2.2250738585072014e-308);
  // The nearest double is the neighbour just below the largest, which itself counts as Overflow.
  EXPECT_EQ(numericValue("1.7976931348623156e308"), 1.7976931348623155e308);
}

// A mark must suit the value: 40000 is too big for "%", and "1E2%" fails although 100 would fit.
TEST(NumericValueTest, Errors) {
  struct Case {
    std::string_view in;
    std::optional<ErrorKind> want;
  };
  const Case cases[] = {
      {"1E400", ErrorKind::Overflow},        {"-1E400", ErrorKind::Overflow},
      {"1.7976931348623158E308", ErrorKind::Overflow},
      {"1.5%", ErrorKind::TypeMismatch},     {"1E2%", ErrorKind::TypeMismatch},
      {"40000%", ErrorKind::TypeMismatch},   {"%", ErrorKind::TypeMismatch},
      {"-%", ErrorKind::TypeMismatch},       {"E%", ErrorKind::TypeMismatch},
      {"1.5&", ErrorKind::TypeMismatch},     {"3000000000&", ErrorKind::TypeMismatch},
      {"8 %", std::nullopt},                 {"1.5#", std::nullopt},
      {"&H10000%", ErrorKind::TypeMismatch}, {"&HFFFF%", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(ErrorOf([&] { numericValue(c.in); }), c.want);
  }
}

TEST(NumericValueTest, OnlyTheFirst255BytesAreRead) {
  std::string digits = std::string(300, '9');  // 10^300, but only 255 digits are read
  // The two leading spaces do not use up the window; if they did, the logarithm would be near 253.
  EXPECT_NEAR(std::log10(numericValue("  " + digits)), 255.0, 1e-9);
  std::string late = std::string(255, '1') + "%";  // the mark stands beyond the window
  EXPECT_EQ(ErrorOf([&] { numericValue(late); }), std::nullopt);
}

TEST(ToSettingTest, RoundsTiesToEven) {
  struct Case {
    double in;
    int want;
  };
  // The range is checked after rounding: -32768.5 ties to -32768 and passes, while 32767.5 ties to
  // 32768 and overflows.
  const Case rows[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},         {3.5, 4},        {4.5, 4},
                       {5.5, 6},  {-2.5, -2}, {-0.4, 0},        {32767.4, 32767}, {-32768.5, -32768}};
  for (const auto& c : rows) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(toSetting(c.in), c.want);
  }
  EXPECT_EQ(ErrorOf([] { toSetting(32767.5); }), ErrorKind::Overflow);
  EXPECT_EQ(ErrorOf([] { toSetting(40000); }), ErrorKind::Overflow);
  EXPECT_EQ(ErrorOf([] { toSetting(-32768.6); }), ErrorKind::Overflow);
}

// The counts wrap as 16-bit integers do, in both directions.
TEST(NumericValueTest, WrapKeepsTheLow16Bits) {
  const struct {
    int value;
    // 98301 is 65536 + 32765, so 32765 remains.
    std::int16_t wrapped;
  } cases[] = {{0, 0}, {32767, 32767}, {32768, -32768}, {-32769, 32767}, {65536 + 5, 5}, {-1, -1}, {98301, 32765}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Wrap(c.value), c.wrapped);
  }
}

}  // namespace
}  // namespace tavlo
