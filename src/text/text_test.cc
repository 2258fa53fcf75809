/*
 * Checks the text helpers at their edges: the length limit of 32767, bytes next to the letter
 * range, and texts of nothing but spaces.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tavlo {
namespace {

TEST(TextTest, SpacesAndLengthBound) {
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(spaces(3), "   ");
  EXPECT_EQ(spaces(32767).size(), 32767u);
  EXPECT_EQ(ErrorOf([] { spaces(-1); }), ErrorKind::IllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { spaces(32768); }), ErrorKind::IllegalFunctionCall);
  // One byte below the limit, so the first Append just fits and the second must be refused.
  Text t(32766, 'x');
  Append(t, "y");
  EXPECT_EQ(t.size(), 32767u);
  EXPECT_EQ(ErrorOf([&] { Append(t, "z"); }), ErrorKind::IllegalFunctionCall);
}

TEST(TextTest, UpperTouchesOnlyAsciiLowerCase) {
  EXPECT_EQ(upper("abz AZ 09 {`\xe4\t"), "ABZ AZ 09 {`\xe4\t");
  // The explicit length keeps the bytes after the NUL in the string.
  EXPECT_EQ(upper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(TextTest, TrimSpacesRemovesOnlyByte32) {
  EXPECT_EQ(trimSpacesLeft("  \tx "), "\tx ");
  EXPECT_EQ(trimSpacesRight(" x\t  "), " x\t");
  EXPECT_EQ(trimSpacesLeft("   "), "");
  EXPECT_EQ(trimSpacesRight(""), "");
}

}  // namespace
}  // namespace tavlo
