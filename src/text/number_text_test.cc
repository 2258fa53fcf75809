#include "text/number_text.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(NumberTextTest, Forms) {
  struct Case {
    double in;
    std::string_view want;
  };
  const Case cases[] = {
      {10, " 10 "},
      {0, " 0 "},
      {-0.0, " 0 "},
      {-5, "-5 "},
      {1.5, " 1.5 "},
      {0.5, " .5 "},
      {0.0001, " .0001 "},
      {1e15, " 1000000000000000 "},
      {1e16, " 1D+16 "},
      {1e-16, " .0000000000000001 "},
      {1e-17, " 1D-17 "},
      {1.5e-16, " 1.5D-16 "},
      {1e100, " 1D+100 "},
      {1e-100, " 1D-100 "},
      {12345678901234567890.0, " 1.234567890123457D+19 "},
      {65529, " 65529 "},
      {200, " 200 "},
      {123456.789, " 123456.789 "},
      {-0.25, "-.25 "},
      {0.1, " .1 "},                        // 0.1000000000000000055... has 16 digits "1"
      {2.0 / 3.0, " .6666666666666666 "},   // 0.66666666666666663: digit 17 is 3
      {1e22, " 1D+22 "},
      {1.2345e-5, " .000012345 "},
      {9999999999999999.0, " 1D+16 "},      // the double is 10^16
      {99999999999999990.0, " 9.999999999999998D+16 "},  // the double is ...984
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(numberText(c.in), c.want);
  }
}

TEST(NumberTextTest, HalvesRoundUpOnTheExactValue) {
  // 1234567890123456.5 is exact in a double; a tie rounds up, where rounding
  // to even would keep ...456.
  EXPECT_EQ(numberText(1234567890123456.5), " 1234567890123457 ");
  EXPECT_EQ(numberText(1234567890123457.5), " 1234567890123458 ");
  // 0.15 is 0.14999999999999999445: its 17th significant digit is 9.
  EXPECT_EQ(numberText(0.15), " .15 ");
  // A carry through all 16 digits moves the exponent.
  EXPECT_EQ(numberText(99999999999999995.0), " 1D+17 ");
}

}  // namespace
}  // namespace tavlo
