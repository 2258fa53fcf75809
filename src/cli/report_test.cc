/*
 * Compares the whole report, line ends included, for two error kinds, whose sites appear as four
 * hexadecimal digits after the fixed segment 0001.
 */
#include "cli/report.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(ReportTextTest, FixedForm) {
  EXPECT_EQ(ReportText(RuntimeError(ErrorKind::Overflow, ErrorSite::SettingOverflow)),
            "\nOverflow in line 0 of module TAVLO    at address 0001:0203\n");
  EXPECT_EQ(ReportText(RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::CloseWork)),
            "\nPath/File access error in line 0 of module TAVLO    at address 0001:0402\n");
}

}  // namespace
}  // namespace tavlo
