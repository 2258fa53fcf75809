/*
 * Pins how arguments become text, how that text becomes a base name and settings, which bad
 * numbers raise errors, and the shape of the usage text. The parsing tests pass upper-case text
 * directly, without going through `ArgumentText`.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tavlo {
namespace {

TEST(ArgumentTextTest, JoinsTrimsAndUpperCases) {
  EXPECT_EQ(ArgumentText({}), "");
  EXPECT_EQ(ArgumentText({"   "}), "");
  EXPECT_EQ(ArgumentText({"prog.bas", "8", "2"}), "PROG.BAS 8 2");
  // The two trailing spaces of the first argument survive and the joining space makes three; only
  // the front of the whole text is trimmed.
  EXPECT_EQ(ArgumentText({"  prog  ", "x"}), "PROG   X");
  // A tab is not a space to the trimming, so it stays.
  EXPECT_EQ(ArgumentText({"\tprog"}), "\tPROG");
  // Bytes outside "a" to "z" pass through unchanged.
  EXPECT_EQ(ArgumentText({"\xe4u"}), "\xe4U");
  // The cut comes after joining, so a carriage return in one argument also drops the arguments
  // after it.
  EXPECT_EQ(ArgumentText({"prog\r", "8"}), "PROG");
}

TEST(ParseCommandLineTest, BaseNameAndSettings) {
  struct Case {
    std::string_view text;
    std::string_view base;
    int firstTab, indent;
  };
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A run of delimiters counts as
  // one, and words after the third are ignored. Quotes do not group, so `B"` becomes the first-tab
  // word and falls back to 5.
  const Case cases[] = {
      {"PROG", "PROG", 5, 3},
      {"PROG.TXT 2 4", "PROG", 2, 4},
      {"PROG,8,2", "PROG", 8, 2},
      {"PROG 8", "PROG", 8, 3},
      {"PROG 0 -1", "PROG", 5, 3},
      {"PROG X Y", "PROG", 5, 3},
      {"PROG 2.5 0.5", "PROG", 2, 3},
      {"PROG 3.5", "PROG", 4, 3},
      {"PROG ,, 7", "PROG", 7, 3},
      {"PROG 1 2 3 4", "PROG", 1, 2},
      {"PROG &H10", "PROG", 16, 3},
      {"PROG &HFFFF", "PROG", 5, 3},
      {"PREMIUM 4 2", "PREMIUM", 4, 2},
      {"IT'S 4 2", "IT'S", 4, 2},
      {"\"A B\" 4", "\"A", 5, 4},
      {"..\\SRC\\PROG", "", 5, 3},
      {"../SRC/PROG", "../SRC/PROG", 5, 3},
      {"../SRC/PROG.BAS 6", "../SRC/PROG", 6, 3},
      {"PROG.OLD.BAS", "PROG", 5, 3},
      {"./PROG", "./PROG", 5, 3},
      {"DIR.X/PROG", "DIR.X/PROG", 5, 3},
      {"\tPROG", "\tPROG", 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    CommandLine got = ParseCommandLine(c.text);
    EXPECT_FALSE(got.showUsage);
    EXPECT_EQ(got.baseName, c.base);
    EXPECT_EQ(got.settings.firstTab, c.firstTab);
    EXPECT_EQ(got.settings.indent, c.indent);
  }
  EXPECT_TRUE(ParseCommandLine("").showUsage);
}

TEST(ParseCommandLineTest, BadNumbersEndTheRun) {
  EXPECT_EQ(ErrorOf([] { ParseCommandLine("PROG 40000"); }), ErrorKind::Overflow);
  EXPECT_EQ(ErrorOf([] { ParseCommandLine("PROG 1E400"); }), ErrorKind::Overflow);
  EXPECT_EQ(ErrorOf([] { ParseCommandLine("PROG 1.5%"); }), ErrorKind::TypeMismatch);
  // 32767.5 rounds up to 32768, one more than a 16-bit setting holds; the valid first-tab does not
  // hide the error in the second number.
  EXPECT_EQ(ErrorOf([] { ParseCommandLine("PROG 3 32767.5"); }), ErrorKind::Overflow);
}

TEST(UsageTextTest, ElevenLines) {
  std::string_view usage = UsageText();
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 11);
  EXPECT_TRUE(usage.starts_with("Usage:  TAVLO filename(.BAS) [first-tab] [indentation]\n\nwhere   filename"));
  EXPECT_TRUE(usage.ends_with("\n        indented from first-tab.  Default is 3.\n"));
}

}  // namespace
}  // namespace tavlo
