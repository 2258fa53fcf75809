/*
 * Checks how SettingsFor combines command-line options with configuration values, and what it
 * reports when a value cannot be used. Arguments go through ParseOptions as a run's would, while
 * the configuration is built directly as name and value pairs, so no file is read. Two tables
 * cover the combinations that succeed and expect nothing in `unused`; the other tests give bad
 * values and compare both the settings kept and the exact wording of the reports.
 */
#include "cli/module_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

using Words = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, std::string>>;

TEST(ModuleSettingsTest, TheConfigurationGivesWhatTheOptionsDoNot) {
  struct Case {
    Words arguments;
    Values values;
    std::int16_t firstTab;
    std::int16_t indent;
    Dialect dialect;
  };
  // Each setting is resolved on its own. In the third case `--indent 4` beats the configured 2,
  // while the first tab still comes from the configuration as 8; in the fourth, `--first-tab=1`
  // and `--dialect fb` win and the indentation stays the configured 2.
  const Case cases[] = {
      {{"--check", "a"}, {}, 5, 3, Dialect::Qb},
      {{"--check", "a"}, {{"indent_size", "2"}, {"tavlo_first_tab", "8"}, {"tavlo_dialect", "qb64"}}, 8, 2, Dialect::Qb64},
      {{"--check", "--indent", "4", "a"}, {{"indent_size", "2"}, {"tavlo_first_tab", "8"}}, 8, 4, Dialect::Qb},
      {{"--check", "--first-tab=1", "--dialect", "fb", "a"}, {{"indent_size", "2"}, {"tavlo_dialect", "qb"}}, 1, 2,
       Dialect::Fb},
      // Numbers are read as on the command line; below 1 is the default.
      {{"--check", "a"}, {{"indent_size", "&h4"}, {"tavlo_first_tab", "0"}}, 5, 4, Dialect::Qb},
      {{"--check", "a"}, {{"indent_size", "tab"}, {"tab_width", "6"}}, 5, 6, Dialect::Qb},
      {{"--check", "a"}, {{"indent_size", "unset"}, {"indent_style", "space"}}, 5, 3, Dialect::Qb},
      // The options' defaults are no choice: the configuration still gives its own.
      {{"--check", "--dialect", "qb", "a"}, {{"indent_size", "1"}}, 5, 1, Dialect::Qb},
  };
  for (const Case& c : cases) {
    // The cases have no names, so a failure is told apart by its arguments and values.
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + ::testing::PrintToString(c.values));
    const ModuleSettings settings = SettingsFor(ParseOptions(c.arguments), ConfigFound{c.values, {}}, "a");
    EXPECT_EQ(settings.format.firstTab, c.firstTab);
    EXPECT_EQ(settings.format.indent, c.indent);
    EXPECT_EQ(settings.format.dialect, c.dialect);
    // A configured value that an option overrides is still read, but being valid it is not
    // reported.
    EXPECT_TRUE(settings.unused.empty());
  }
}

TEST(ModuleSettingsTest, AnUnknownDialectIsNamedAndNotUsed) {
  const ModuleSettings settings =
      SettingsFor(ParseOptions({"--check", "a"}), ConfigFound{{{"tavlo_dialect", "vb6"}}, {}}, "a");
  // The default dialect stays, since only a recognised name is assigned.
  EXPECT_EQ(settings.format.dialect, Dialect::Qb);
  EXPECT_EQ(settings.unused, (std::vector<std::string>{"tavlo_dialect = vb6 (for a) is no dialect: say qb, qb64 or fb"}));
}

TEST(ModuleSettingsTest, ANumberOutOfRangeIsNamedAndNotUsed) {
  // 40000 is above 32767, the most a 16-bit signed setting holds. The 7 beside it shows that a bad
  // value does not keep the others from being used.
  const ModuleSettings settings = SettingsFor(ParseOptions({"--check", "a"}),
                                              ConfigFound{{{"indent_size", "40000"}, {"tavlo_first_tab", "7"}}, {}},
                                              "src/A.BAS");
  EXPECT_EQ(settings.format.indent, 3);
  EXPECT_EQ(settings.format.firstTab, 7);
  EXPECT_EQ(settings.unused, Words{"indent_size = 40000 (for src/A.BAS) is no setting: Overflow"});
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// Puts the style settings into one string, so that a case states its whole result at once. A
// switch that is off adds nothing: "classic/3/space/keyword0" also says that case indent, label
// indent and trimming are off. The keyword case appears as its enum number, so reordering that
// enum changes the expected strings.
std::string ShowStyle(const FormatSettings& f) {
  return std::string(f.style == Style::Modern ? "modern" : "classic") + "/" + std::to_string(f.indent) +
         (f.indentWithTabs ? "/tab" : "/space") + (f.caseIndent ? "/case" : "") + (f.labelIndent ? "/label" : "") +
         "/keyword" + std::to_string(static_cast<int>(f.keywordCase)) + (f.trimTrailingBlanks ? "/trim" : "");
}

TEST(ModuleSettingsTest, TheStyleSettingsComeFromTheOptionsThenTheConfiguration) {
  struct Case {
    Words arguments;
    Values values;
    std::string want;
  };
  // In the case with `--style=classic` the configuration asks for modern, tabs and upper. All
  // three lose to the options, and the indentation is 3 rather than 4 because the modern default
  // applies only if the final style is modern.
  const Case cases[] = {
      {{"--check", "a"}, {}, "classic/3/space/keyword0"},
      // The modern style indents by 4 unless something gives a number.
      {{"--check", "a"}, {{"tavlo_style", "modern"}}, "modern/4/space/keyword0"},
      {{"--check", "a"}, {{"tavlo_style", "Modern"}, {"indent_size", "2"}}, "modern/2/space/keyword0"},
      {{"--check", "--style", "modern", "--indent", "3", "a"}, {{"indent_size", "2"}}, "modern/3/space/keyword0"},
      {{"--check", "a"},
       {{"tavlo_style", "modern"},
        {"indent_style", "tab"},
        {"tavlo_case_indent", "true"},
        {"tavlo_label_indent", "TRUE"},
        {"tavlo_keyword_case", "mixed"},
        {"trim_trailing_whitespace", "true"}},
       "modern/4/tab/case/label/keyword3/trim"},
      // The options win.
      {{"--check", "--style=classic", "--indent-style", "space", "--keyword-case", "lower", "a"},
       {{"tavlo_style", "modern"}, {"indent_style", "tab"}, {"tavlo_keyword_case", "upper"}},
       "classic/3/space/keyword2"},
      {{"--check", "--case-indent", "--label-indent", "a"},
       {{"tavlo_case_indent", "false"}, {"tavlo_label_indent", "false"}},
       "classic/3/space/case/label/keyword0"},
      {{"--check", "a"}, {{"trim_trailing_whitespace", "false"}}, "classic/3/space/keyword0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + ::testing::PrintToString(c.values));
    const ModuleSettings settings = SettingsFor(ParseOptions(c.arguments), ConfigFound{c.values, {}}, "a");
    EXPECT_EQ(ShowStyle(settings.format), c.want);
    // The reports are printed on failure, to show which value was turned down.
    EXPECT_TRUE(settings.unused.empty()) << ::testing::PrintToString(settings.unused);
  }
}

// Three bad words in one configuration each leave their default in place and each get a report.
// "yes" is not accepted as a switch, though "TRUE" in the table above is, whatever its case.
TEST(ModuleSettingsTest, AStyleSettingThatIsNoneIsNamedAndNotUsed) {
  const ModuleSettings settings = SettingsFor(
      ParseOptions({"--check", "a"}),
      ConfigFound{{{"tavlo_style", "fancy"}, {"indent_style", "both"}, {"tavlo_case_indent", "yes"}}, {}}, "a");
  EXPECT_EQ(ShowStyle(settings.format), "classic/3/space/keyword0");
  // The comparison is exact, order included: reports come in the order in which SettingsFor reads
  // the settings, so moving its calls around would change this list.
  EXPECT_EQ(settings.unused, (Words{"tavlo_style = fancy (for a) is no setting: say classic or modern",
                                    "indent_style = both (for a) is no setting: say space or tab",
                                    "tavlo_case_indent = yes (for a) is no setting: say true or false"}));
}

}  // namespace
}  // namespace tavlo
