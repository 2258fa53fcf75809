#include "cli/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "test_support.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;

TEST(OptionsTest, WhichCommandLinesTakeTheOptionForm) {
  struct Case {
    Words arguments;
    bool want;
  };
  const Case cases[] = {
      {{}, false},           {{"prog"}, false},          {{"prog", "--check"}, false}, {{"-x"}, false},
      {{"-H"}, false},       {{"\t--check"}, false},     {{"-prog.bas"}, false},      {{"-"}, true},
      {{"-", "4"}, true},    {{"-,4,2"}, true},          {{"- 4"}, true},             {{"-h"}, true},
      {{"--help"}, true},    {{"  --check", "a"}, true}, {{"", "--check"}, true},     {{"--"}, true},
      {{"--Check"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(IsOptionForm(c.arguments), c.want);
  }
}

TEST(OptionsTest, Reading) {
  struct Case {
    Words arguments;
    OptionMode mode;
    std::int16_t firstTab;
    std::int16_t indent;
    Words paths;
  };
  const Case cases[] = {
      {{"-"}, OptionMode::Filter, 5, 3, {}},
      {{"-", "4", "2"}, OptionMode::Filter, 4, 2, {}},
      {{"-,8,&h2"}, OptionMode::Filter, 8, 2, {}},
      {{"-", "0", "-1"}, OptionMode::Filter, 5, 3, {}},
      {{"-", "2.5", "x", "9"}, OptionMode::Filter, 2, 3, {}},
      {{"--check", "src/Prog.bas"}, OptionMode::Check, 5, 3, {"src/Prog.bas"}},
      {{"--diff", "--first-tab", "4", "--indent=2", "a", "b"}, OptionMode::Diff, 4, 2, {"a", "b"}},
      {{"a", "--indent", "&h10", "--check", "b"}, OptionMode::Check, 5, 16, {"a", "b"}},
      {{"--check", "--first-tab=0", "--indent", "-1", "a"}, OptionMode::Check, 5, 3, {"a"}},
      {{"--check", "--diff", "a"}, OptionMode::Diff, 5, 3, {"a"}},
      {{"--check", "--", "--odd", "-"}, OptionMode::Check, 5, 3, {"--odd", "-"}},
      // As the hooks of pre-commit give them: every word after "--" is a path.
      {{"--write", "--indent", "2", "--", "-dash.bas", "--write.BAS", "--help", "-h", "--", "--version"},
       OptionMode::Write, 5, 2, {"-dash.bas", "--write.BAS", "--help", "-h", "--", "--version"}},
      {{"  --check", "my dir/x.bas"}, OptionMode::Check, 5, 3, {"my dir/x.bas"}},
      {{"--help", "--bogus"}, OptionMode::Help, 5, 3, {}},
      {{"--check", "a", "-h"}, OptionMode::Help, 5, 3, {"a"}},
      {{"--version"}, OptionMode::Version, 5, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mode, c.mode) << options.mistake;
    EXPECT_EQ(options.settings.firstTab, c.firstTab);
    EXPECT_EQ(options.settings.indent, c.indent);
    EXPECT_EQ(options.paths, c.paths);
  }
}

TEST(OptionsTest, MistakesAreNamedOnOneLine) {
  struct Case {
    Words arguments;
    std::string want;
  };
  const Case cases[] = {
      {{"--bogus"}, "tavlo: unknown option --bogus"},
      {{"--check", "-x", "a"}, "tavlo: unknown option -x"},
      {{"--check=yes", "a"}, "tavlo: unknown option --check=yes"},
      {{"--indentation", "3", "--check", "a"}, "tavlo: unknown option --indentation"},
      {{"--check", "a", "--indent"}, "tavlo: option --indent needs a value"},
      {{"--check", "--first-tab", "--diff", "a"}, "tavlo: option --first-tab needs a value"},
      {{"--check", "--indent=", "a"}, "tavlo: option --indent needs a value"},
      {{"--check"}, "tavlo: --check needs a PATH"},
      {{"--diff", "--indent", "2"}, "tavlo: --diff needs a PATH"},
      {{"--first-tab", "4", "a"},
       "tavlo: say --check, --diff or --write, or - for the filter (tavlo --help tells more)"},
      {{"--write"}, "tavlo: --write needs a PATH"},
      {{"--check", "--backup", "a"}, "tavlo: --backup goes with --write only"},
      {{"--write", "--jobs", "a"}, "tavlo: option --jobs needs a whole number of 1 or more, not a"},
      {{"--write", "--jobs=0", "a"}, "tavlo: option --jobs needs a whole number of 1 or more, not 0"},
      {{"--write", "--jobs", "4x", "a"}, "tavlo: option --jobs needs a whole number of 1 or more, not 4x"},
      {{"--check", "--dialect", "--quiet", "a"}, "tavlo: option --dialect needs a value"},
      {{"--check", "--quiet=yes", "a"}, "tavlo: unknown option --quiet=yes"},
      {{"-", "--indent", "2"}, "tavlo: the filter takes no option --indent: tavlo [--dialect D] - [first-tab] [indentation]"},
      {{"-,4,--x"}, "tavlo: the filter takes no option --x: tavlo [--dialect D] - [first-tab] [indentation]"},
      {{"--dialect", "vb", "-"}, "tavlo: unknown dialect vb: say qb, qb64 or fb"},
      {{"--check", "--dialect=", "a"}, "tavlo: option --dialect needs a value"},
      {{"--check", "a", "--dialect"}, "tavlo: option --dialect needs a value"},
      {{"-", "--dialect"}, "tavlo: option --dialect needs a value"},
      {{"--dialect", "fb"}, "tavlo: say --check, --diff or --write, or - for the filter (tavlo --help tells more)"},
      {{"--check", "-", "a"}, "tavlo: unknown option -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mode, OptionMode::Mistake);
    EXPECT_EQ(options.mistake, c.want);
  }
}

TEST(OptionsTest, TheOptionsOfTheTreeForms) {
  struct Case {
    Words arguments;
    OptionMode mode;
    bool firstTabGiven, indentGiven, backup, quiet;
    std::size_t jobs;
    std::optional<Dialect> dialect;
    Words paths;
  };
  const Case cases[] = {
      {{"--write", "src"}, OptionMode::Write, false, false, false, false, 0, std::nullopt, {"src"}},
      {{"--write", "--backup", "--jobs", "3", "a", "b"}, OptionMode::Write, false, false, true, false, 3,
       std::nullopt, {"a", "b"}},
      {{"--quiet", "--diff", "--jobs=12", "--dialect", "qb64", "a"}, OptionMode::Diff, false, false, false, true,
       12, Dialect::Qb64, {"a"}},
      {{"--check", "--indent", "3", "--dialect=fb", "a"}, OptionMode::Check, false, true, false, false, 0, Dialect::Fb,
       {"a"}},
      {{"--check", "--first-tab=5", "a"}, OptionMode::Check, true, false, false, false, 0, std::nullopt, {"a"}},
      {{"--check", "--jobs", "99999", "a"}, OptionMode::Check, false, false, false, false, 1024, std::nullopt,
       {"a"}},
      {{"--check", "--", "--quiet"}, OptionMode::Check, false, false, false, false, 0, std::nullopt, {"--quiet"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mode, c.mode) << options.mistake;
    EXPECT_EQ(options.firstTabGiven, c.firstTabGiven);
    EXPECT_EQ(options.indentGiven, c.indentGiven);
    EXPECT_EQ(options.backup, c.backup);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.jobs, c.jobs);
    EXPECT_EQ(options.dialect, c.dialect);
    EXPECT_EQ(options.paths, c.paths);
  }
  // The filter's output is all it writes: --quiet is taken and changes nothing.
  const Options filter = ParseOptions({"-", "--quiet", "4", "2"});
  EXPECT_EQ(filter.mode, OptionMode::Filter) << filter.mistake;
  EXPECT_EQ(filter.settings.firstTab, 4);
  EXPECT_EQ(filter.settings.indent, 2);
}

// Every option form takes the dialect; none named is QuickBASIC.
TEST(OptionsTest, Dialects) {
  struct Case {
    Words arguments;
    OptionMode mode;
    Dialect dialect;
    std::int16_t firstTab;
  };
  const Case cases[] = {
      {{"-"}, OptionMode::Filter, Dialect::Qb, 5},
      {{"--dialect", "fb", "-"}, OptionMode::Filter, Dialect::Fb, 5},
      {{"--dialect=QB64", "-", "4"}, OptionMode::Filter, Dialect::Qb64, 4},
      {{"-", "4", "--dialect", "fb"}, OptionMode::Filter, Dialect::Fb, 4},
      {{"-,--dialect=fb,4"}, OptionMode::Filter, Dialect::Fb, 4},
      {{"--dialect", "fb", "-", "--dialect", "qb"}, OptionMode::Filter, Dialect::Qb, 5},
      {{"--check", "--dialect", "qb64", "a"}, OptionMode::Check, Dialect::Qb64, 5},
      {{"--diff", "a", "--dialect=fb", "--first-tab", "2"}, OptionMode::Diff, Dialect::Fb, 2},
      {{"--check", "--dialect", "qb", "a"}, OptionMode::Check, Dialect::Qb, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mode, c.mode) << options.mistake;
    EXPECT_EQ(options.settings.dialect, c.dialect);
    EXPECT_EQ(options.settings.firstTab, c.firstTab);
  }
}

TEST(OptionsTest, BadNumbersAreRunTimeErrors) {
  EXPECT_EQ(ErrorOf([] { ParseOptions({"--check", "--indent", "40000", "a"}); }), ErrorKind::Overflow);
  EXPECT_EQ(ErrorOf([] { ParseOptions({"--check", "--first-tab=1E400", "a"}); }), ErrorKind::Overflow);
  EXPECT_EQ(ErrorOf([] { ParseOptions({"-", "1.5%"}); }), ErrorKind::TypeMismatch);
}

TEST(OptionsTest, HelpAndVersion) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with(UsageText()));
  for (const char* form : {"tavlo [--dialect D] - [first-tab] [indentation]",
                           "tavlo --check [--first-tab N] [--indent N] PATH...",
                           "tavlo --diff [--first-tab N] [--indent N] PATH...",
                           "tavlo --write [--first-tab N] [--indent N] [--backup] PATH...", "tavlo --version"}) {
    EXPECT_NE(help.find(form), std::string::npos) << form;
  }
  EXPECT_EQ(VersionText(), "tavlo " TAVLO_VERSION "\n");
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

TEST(OptionsTest, TheStyleOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Style style;
    std::int16_t indent;
    bool tabs, caseIndent, labelIndent;
    KeywordCase keywordCase;
  };
  const Case cases[] = {
      {{"-"}, Style::Classic, 3, false, false, false, KeywordCase::Keep},
      {{"-", "--style", "modern"}, Style::Modern, 4, false, false, false, KeywordCase::Keep},
      {{"--style=modern", "-", "5", "2"}, Style::Modern, 2, false, false, false, KeywordCase::Keep},
      {{"-", "--style", "MODERN", "--indent-style", "tab", "--case-indent", "--label-indent", "--keyword-case",
        "upper"},
       Style::Modern, 4, true, true, true, KeywordCase::Upper},
      {{"--check", "--style", "modern", "--keyword-case=mixed", "a"}, Style::Modern, 4, false, false, false,
       KeywordCase::Mixed},
      {{"--write", "--style", "modern", "--indent", "2", "--indent-style=space", "a"}, Style::Modern, 2, false, false,
       false, KeywordCase::Keep},
      {{"--diff", "--style", "classic", "--keyword-case", "lower", "a"}, Style::Classic, 3, false, false, false,
       KeywordCase::Lower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    ASSERT_NE(options.mode, OptionMode::Mistake) << options.mistake;
    EXPECT_EQ(options.settings.style, c.style);
    EXPECT_EQ(options.settings.indent, c.indent);
    EXPECT_EQ(options.settings.indentWithTabs, c.tabs);
    EXPECT_EQ(options.settings.caseIndent, c.caseIndent);
    EXPECT_EQ(options.settings.labelIndent, c.labelIndent);
    EXPECT_EQ(options.settings.keywordCase, c.keywordCase);
  }
}

TEST(OptionsTest, AStyleOptionWithABadValueIsAMistake) {
  struct Case {
    std::vector<std::string> arguments;
    std::string mistake;
  };
  const Case cases[] = {
      {{"--check", "--style", "fancy", "a"}, "unknown style fancy: say classic or modern"},
      {{"-", "--indent-style", "both"}, "unknown indent style both: say space or tab"},
      {{"--check", "--keyword-case=title", "a"}, "unknown keyword case title: say keep, upper, lower or mixed"},
      {{"--check", "a", "--style"}, "option --style needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mode, OptionMode::Mistake);
    EXPECT_EQ(options.mistake, "tavlo: " + c.mistake);
  }
}

}  // namespace
}  // namespace tavlo
