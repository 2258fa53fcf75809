/*
 * Checks how the words of a command line are told apart from the plain form and turned into an
 * Options value. Most tests walk a table: a row's words go to ParseOptions, and the mode,
 * settings, paths or message that come back are compared with the row. A mistyped option is
 * expected back as a value, with OptionMode::Mistake and one line of text, while a bad number
 * among the filter's words is expected as a thrown error. The tests share no state, so they can
 * run in any order, and a new option needs rows in several of the tables.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "test_support.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;

// Only the decision between the two forms is tested here, so words that ParseOptions later
// refuses, such as "-x" or "--Check", still give true.
TEST(OptionsTest, WhichCommandLinesTakeTheOptionForm) {
  struct Case {
    Words arguments;
    bool want;
  };
  // Some rows sit close to the border. "\t--check" is false because leading spaces are skipped but
  // a tab is not, so the word begins with the tab. "prog,-q" is true because the first word is cut
  // at the comma. "4-x" is false because its dash is not at the start, and "-_x" because an
  // underscore is no letter.
  const Case cases[] = {
      {{}, false},           {{"prog"}, false},          {{"prog", "8", "2"}, false}, {{"\t--check"}, false},
      {{"-"}, true},         {{"-", "4"}, true},         {{"-,4,2"}, true},           {{"- 4"}, true},
      {{"-h"}, true},        {{"--help"}, true},         {{"  --check", "a"}, true},  {{"", "--check"}, true},
      {{"--"}, true},        {{"--Check"}, true},
      // A word that begins with "--", or with "-" and a letter, anywhere.
      {{"prog", "--check"}, true}, {{"prog.bas", "4", "--indent=2"}, true}, {{"-x"}, true}, {{"-H"}, true},
      {{"-prog.bas"}, true}, {{"prog", "-v"}, true}, {{"prog,-q"}, true}, {{"prog 4 -c"}, true},
      // A number keeps its BASIC reading, and "-" is only the filter first.
      {{"prog", "-3"}, false}, {{"prog", "-3", "-.5"}, false}, {{"prog", "-&H10"}, false},
      {{"prog", "-"}, false}, {{"prog", "4-x"}, false}, {{"-3"}, false}, {{"prog", "-_x"}, false},
  };
  for (const Case& c : cases) {
    // All rows share the same expectation line, so the trace is what tells a failing row from its
    // neighbours.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(IsOptionForm(c.arguments), c.want);
  }
}

// The expected numbers 5 and 3 are the first tab and the indentation that stand when nothing
// usable is given. A row that expects them after some input therefore says that the input was
// passed over.
TEST(OptionsTest, Reading) {
  struct Case {
    Words arguments;
    OptionMode mode;
    std::int16_t firstTab;
    std::int16_t indent;
    // The paths in the order typed. A row for --help may still hold some: reading stops at "-h",
    // so the "a" before it has already been stored.
    Words paths;
  };
  // The filter's words fill two places, first tab and then indentation. "0" and "-1" are below 1
  // and leave 5 and 3; "2.5" gives 2, "x" leaves 3, and the third word "9" has no place to go. In
  // "- 7 --indent 4 2" the 7 is the first tab, and the 2 falls in the indentation's place, where
  // the typed option's 4 wins. With "--check --diff" the later mode is the one kept.
  const Case cases[] = {
      {{"-"}, OptionMode::Filter, 5, 3, {}},
      {{"-", "4", "2"}, OptionMode::Filter, 4, 2, {}},
      {{"-,8,&h2"}, OptionMode::Filter, 8, 2, {}},
      {{"-", "0", "-1"}, OptionMode::Filter, 5, 3, {}},
      {{"-", "2.5", "x", "9"}, OptionMode::Filter, 2, 3, {}},
      // Options before or after the filter's "-", and an option typed wins
      // over the word in its place.
      {{"--first-tab", "1", "--indent", "4", "-"}, OptionMode::Filter, 1, 4, {}},
      {{"-", "--indent=4"}, OptionMode::Filter, 5, 4, {}},
      {{"-", "7", "--indent", "4", "2"}, OptionMode::Filter, 7, 4, {}},
      {{"--indent", "4", "-", "7", "2"}, OptionMode::Filter, 7, 4, {}},
      {{"-,--indent=2,6"}, OptionMode::Filter, 6, 2, {}},
      {{"--check", "src/Prog.bas"}, OptionMode::Check, 5, 3, {"src/Prog.bas"}},
      {{"--diff", "--first-tab", "4", "--indent=2", "a", "b"}, OptionMode::Diff, 4, 2, {"a", "b"}},
      {{"a", "--indent", "16", "--check", "b"}, OptionMode::Check, 5, 16, {"a", "b"}},
      {{"f.bas", "--check"}, OptionMode::Check, 5, 3, {"f.bas"}},
      {{"--check", "--diff", "a"}, OptionMode::Diff, 5, 3, {"a"}},
      {{"--check", "--", "--odd", "-"}, OptionMode::Check, 5, 3, {"--odd", "-"}},
      // As the hooks of pre-commit give them: every word after "--" is a path.
      {{"--write", "--indent", "2", "--", "-dash.bas", "--write.BAS", "--help", "-h", "--", "--version"},
       OptionMode::Write, 5, 2, {"-dash.bas", "--write.BAS", "--help", "-h", "--", "--version"}},
      {{"  --check", "my dir/x.bas"}, OptionMode::Check, 5, 3, {"my dir/x.bas"}},
      {{"--check", "a\nb", "x -y"}, OptionMode::Check, 5, 3, {"a\nb", "x -y"}},
      {{"--help", "--bogus"}, OptionMode::Help, 5, 3, {}},
      {{"--check", "a", "-h"}, OptionMode::Help, 5, 3, {"a"}},
      {{"--version"}, OptionMode::Version, 5, 3, {}},
      {{"-V"}, OptionMode::Version, 5, 3, {}},
      {{"--print-settings", "src/A.BAS"}, OptionMode::PrintSettings, 5, 3, {"src/A.BAS"}},
      {{"--indent", "2", "--print-settings=a b.bas"}, OptionMode::PrintSettings, 5, 2, {"a b.bas"}},
      {{"--lsp"}, OptionMode::Lsp, 5, 3, {}},
      {{"--stdio", "--lsp"}, OptionMode::Lsp, 5, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    // The message is streamed so that a row that unexpectedly turns into a Mistake also shows the
    // reason.
    EXPECT_EQ(options.mode, c.mode) << options.mistake;
    EXPECT_EQ(options.settings.firstTab, c.firstTab);
    EXPECT_EQ(options.settings.indent, c.indent);
    EXPECT_EQ(options.paths, c.paths);
  }
}

// Each option that takes a value, in each place it may stand (before the
// mode, between the mode and the paths, after the paths, after the
// filter's "-" and before it) and in both forms, "--name value" and
// "--name=value".
TEST(OptionsTest, EveryOptionInEveryPlaceAndForm) {
  // One option with a value that differs from its default, so that an option which is read but not
  // stored cannot pass.
  struct Row {
    std::string name;
    std::string value;
    // False for --jobs and --exclude, which go with the tree forms only: beside "-" they are a
    // Mistake, and the lines built for the filter would fail.
    bool filterTakes;
    // A predicate instead of an expected value, because the options land in fields of different
    // types. For --dialect it looks at both places that must agree, the optional and
    // settings.dialect; for the two numbers it also looks at the flag that says they were given.
    std::function<bool(const Options&)> taken;
  };
  // 32767 and 1024 are the upper ends of their ranges, so these rows also show that the limits
  // themselves are accepted. "FB" and "Mixed" show that the case of a value does not matter.
  const Row rows[] = {
      {"--first-tab", "7", true, [](const Options& o) { return o.firstTabGiven && o.settings.firstTab == 7; }},
      {"--indent", "32767", true, [](const Options& o) { return o.indentGiven && o.settings.indent == 32767; }},
      {"--dialect", "FB", true,
       [](const Options& o) { return o.dialect == Dialect::Fb && o.settings.dialect == Dialect::Fb; }},
      {"--jobs", "1024", false, [](const Options& o) { return o.jobs == 1024; }},
      {"--style", "modern", true, [](const Options& o) { return o.style == Style::Modern; }},
      {"--indent-style", "tab", true, [](const Options& o) { return o.indentWithTabs == true; }},
      {"--keyword-case", "Mixed", true, [](const Options& o) { return o.keywordCase == KeywordCase::Mixed; }},
      {"--exclude", "gen/*", false, [](const Options& o) { return o.excludes == Words{"gen/*"}; }},
  };
  for (const Row& row : rows) {
    // Both spellings run through the same places. With eight rows, two forms, four lines for
    // --check and three more for the six options the filter takes, 64 + 36 = 100 command lines are
    // parsed.
    for (const bool joined : {false, true}) {
      // One word when joined, "--jobs=1024", and two when not, "--jobs" and "1024". The two words
      // must stay next to each other, which is why they are inserted as a unit below.
      const Words option = joined ? Words{row.name + "=" + row.value} : Words{row.name, row.value};
      // Puts the option between two runs of words. `before` is taken by value, so it can be
      // extended and returned without touching anything else. For example, with({"--check"},
      // {"a.bas"}) gives "--check --jobs 1024 a.bas". `option` is captured by reference, so the
      // lambda must not outlive this turn of the loop.
      auto with = [&](Words before, Words after) {
        before.insert(before.end(), option.begin(), option.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
      };
      // In the last of these lines the mode comes after both the path and the option, so neither
      // may depend on the mode being known when it is read.
      std::vector<Words> lines = {with({}, {"--check", "a.bas"}), with({"--check"}, {"a.bas"}),
                                  with({"--check", "a.bas"}, {}), with({"a.bas"}, {"--check"})};
      if (row.filterTakes) {
        lines.push_back(with({"-"}, {}));
        lines.push_back(with({}, {"-"}));
        // Here the option splits the filter's own words. "- 4 --first-tab 7 2" must still give 7,
        // and "- 4 --indent 32767 2" must still give 32767, since the option wins over the word in
        // its place.
        lines.push_back(with({"-", "4"}, {"2"}));
      }
      for (const Words& line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line));
        const Options options = ParseOptions(line);
        // An ASSERT ends the whole test at the first refused line, so the rows after it do not
        // run; the streamed message says why it was refused.
        ASSERT_NE(options.mode, OptionMode::Mistake) << options.mistake;
        EXPECT_TRUE(row.taken(options));
        // Comparing the whole list also shows that a detached value, such as the 1024 of "--jobs
        // 1024", has not been stored as a path too. The filter's lines are left out because their
        // words are numbers, not paths.
        if (options.mode == OptionMode::Check) {
          EXPECT_EQ(options.paths, Words{"a.bas"});
        }
      }
    }
  }
  // Options without a value, long and short, anywhere.
  struct Flag {
    // A list, since "-j" and its "3" are two words that must be inserted together.
    Words words;
    std::function<bool(const Options&)> taken;
  };
  // The tests for the indent switches compare the optional with true or false. An empty optional
  // equals neither, so a "--no-case-indent" that was dropped fails its row instead of passing as
  // false.
  const Flag flags[] = {
      {{"--quiet"}, [](const Options& o) { return o.quiet; }},
      {{"-q"}, [](const Options& o) { return o.quiet; }},
      {{"-j", "3"}, [](const Options& o) { return o.jobs == 3; }},
      {{"-j3"}, [](const Options& o) { return o.jobs == 3; }},
      {{"--backup"}, [](const Options& o) { return o.backup; }},
      {{"--case-indent"}, [](const Options& o) { return o.caseIndent == true; }},
      {{"--no-case-indent"}, [](const Options& o) { return o.caseIndent == false; }},
      {{"--label-indent"}, [](const Options& o) { return o.labelIndent == true; }},
      {{"--no-label-indent"}, [](const Options& o) { return o.labelIndent == false; }},
  };
  for (const Flag& flag : flags) {
    // The three positions are before the mode, between the mode and the path, and after the path.
    // With "-q" they give "-q --write a.bas", "--write -q a.bas" and "--write a.bas -q".
    for (std::size_t at = 0; at <= 2; ++at) {
      // The mode is --write because --backup is refused with any other. The line is built anew on
      // each turn, as the insertion below changes it.
      Words line = {"--write", "a.bas"};
      // Iterator arithmetic takes a signed offset, hence the cast. Position 2 equals the size of
      // the line and inserts at its end, which is valid.
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), flag.words.begin(), flag.words.end());
      SCOPED_TRACE(::testing::PrintToString(line));
      const Options options = ParseOptions(line);
      ASSERT_EQ(options.mode, OptionMode::Write) << options.mistake;
      EXPECT_TRUE(flag.taken(options));
      EXPECT_EQ(options.paths, Words{"a.bas"});
    }
  }
  // What a flag not given leaves: nothing said.
  const Options none = ParseOptions({"--check", "a"});
  // The optionals are tested for being present, not for their value: a stored false would count as
  // given and fail here. That difference lets a project's configuration fill in what the command
  // line left open.
  EXPECT_FALSE(none.quiet || none.backup || none.caseIndent || none.labelIndent || none.style ||
               none.indentWithTabs || none.keywordCase || none.stdinFilepath || !none.excludes.empty());
  // Repeated patterns add up in the order typed, across both forms. "-c" right after --exclude is
  // its pattern, not an unknown option, since a single dash does not stop a word from being a
  // value.
  const Options excludes = ParseOptions({"--exclude", "a*", "--check", "--exclude=b/**", "x", "--exclude", "-c"});
  EXPECT_EQ(excludes.excludes, (Words{"a*", "b/**", "-c"})) << excludes.mistake;
  // The path holds a space and must come back whole, although the filter's first word is itself
  // cut at spaces and commas.
  const Options filter = ParseOptions({"--stdin-filepath", "src/My Prog.bas", "-", "--quiet"});
  EXPECT_EQ(filter.mode, OptionMode::Filter) << filter.mistake;
  EXPECT_EQ(filter.stdinFilepath, "src/My Prog.bas");
  EXPECT_EQ(ParseOptions({"-", "--stdin-filepath=a.bi"}).stdinFilepath, "a.bi");
}

// Messages are compared in full, so a change of wording in the parser has to be made here as well.
TEST(OptionsTest, MistakesAreNamedOnOneLine) {
  struct Case {
    Words arguments;
    std::string want;
  };
  // The rows also settle which mistake is named when a word could be read in two ways. A word that
  // begins with "--" is not taken as a value, so "--first-tab --diff" lacks one, while "-4" is
  // taken and then fails the range. In "--write --jobs a" the intended path becomes the value, and
  // the message is about "a", not about a missing PATH. "-j" is reported under its long name. The
  // twenty nines do not fit in 64 bits and must still give the range message.
  const Case cases[] = {
      {{"--bogus"}, "tavlo: unknown option --bogus; see tavlo --help"},
      {{"-v"}, "tavlo: unknown option -v; see tavlo --help"},
      {{"prog.bas", "-c"}, "tavlo: unknown option -c; see tavlo --help"},
      {{"--check", "-x", "a"}, "tavlo: unknown option -x; see tavlo --help"},
      {{"--check", "-qx", "a"}, "tavlo: unknown option -qx; see tavlo --help"},
      {{"--check=yes", "a"}, "tavlo: unknown option --check=yes; see tavlo --help"},
      {{"--indentation", "3", "--check", "a"}, "tavlo: unknown option --indentation; see tavlo --help"},
      {{"--check", "--stdio", "a"}, "tavlo: unknown option --stdio; see tavlo --help"},
      {{"-,4,--x"}, "tavlo: unknown option --x; see tavlo --help"},
      {{"--check", "a", "--indent"}, "tavlo: option --indent needs a value"},
      {{"--check", "--first-tab", "--diff", "a"}, "tavlo: option --first-tab needs a value"},
      {{"--check", "--indent=", "a"}, "tavlo: option --indent needs a value"},
      {{"--check", "a", "--exclude"}, "tavlo: option --exclude needs a value"},
      {{"-", "--stdin-filepath"}, "tavlo: option --stdin-filepath needs a value"},
      {{"--print-settings"}, "tavlo: option --print-settings needs a value"},
      {{"--check", "a", "-j"}, "tavlo: option --jobs needs a value"},
      // Values that are no whole number in range.
      {{"--check", "--indent", "abc", "a"}, "tavlo: option --indent needs a whole number from 1 to 32767, not abc"},
      {{"--check", "--indent", "-4", "a"}, "tavlo: option --indent needs a whole number from 1 to 32767, not -4"},
      {{"--check", "--indent=0", "a"}, "tavlo: option --indent needs a whole number from 1 to 32767, not 0"},
      {{"-", "--indent", "2.5"}, "tavlo: option --indent needs a whole number from 1 to 32767, not 2.5"},
      {{"--check", "--indent", "&h10", "a"}, "tavlo: option --indent needs a whole number from 1 to 32767, not &h10"},
      {{"--check", "--first-tab=32768", "a"},
       "tavlo: option --first-tab needs a whole number from 1 to 32767, not 32768"},
      {{"--check", "--first-tab", "+3", "a"}, "tavlo: option --first-tab needs a whole number from 1 to 32767, not +3"},
      {{"--check", "--first-tab", " 3", "a"}, "tavlo: option --first-tab needs a whole number from 1 to 32767, not  3"},
      {{"--write", "--jobs", "a"}, "tavlo: option --jobs needs a whole number from 1 to 1024, not a"},
      {{"--write", "--jobs=0", "a"}, "tavlo: option --jobs needs a whole number from 1 to 1024, not 0"},
      {{"--write", "-j", "4x", "a"}, "tavlo: option --jobs needs a whole number from 1 to 1024, not 4x"},
      {{"--write", "-j1025", "a"}, "tavlo: option --jobs needs a whole number from 1 to 1024, not 1025"},
      {{"--write", "--jobs", "99999999999999999999", "a"},
       "tavlo: option --jobs needs a whole number from 1 to 1024, not 99999999999999999999"},
      {{"--check", "--style", "fancy", "a"}, "tavlo: option --style takes classic or modern, not fancy"},
      {{"--check", "--indent-style=tabs", "a"}, "tavlo: option --indent-style takes space or tab, not tabs"},
      {{"--check", "--keyword-case", "title", "a"},
       "tavlo: option --keyword-case takes keep, upper, lower or mixed, not title"},
      {{"--check", "--case-indent=yes", "a"}, "tavlo: unknown option --case-indent=yes; see tavlo --help"},
      {{"--check"}, "tavlo: --check needs a PATH"},
      {{"--diff", "--indent", "2"}, "tavlo: --diff needs a PATH"},
      {{"--first-tab", "4", "a"},
       "tavlo: say --check, --diff or --write, or - for the filter (tavlo --help tells more)"},
      {{"--write"}, "tavlo: --write needs a PATH"},
      {{"--check", "--backup", "a"}, "tavlo: --backup goes with --write only"},
      {{"-", "--backup"}, "tavlo: --backup goes with --write only"},
      {{"-", "--jobs", "2"}, "tavlo: --jobs goes with --check, --diff and --write only"},
      {{"--exclude", "x", "-"}, "tavlo: --exclude goes with --check, --diff and --write only"},
      {{"--check", "-", "a"}, "tavlo: - reads standard input and goes with no --check"},
      {{"-", "-"}, "tavlo: - reads standard input once: give it once"},
      {{"--check", "--stdin-filepath", "x", "a"}, "tavlo: --stdin-filepath goes with the filter (-) only"},
      {{"--print-settings", "a", "b"}, "tavlo: --print-settings takes one PATH, not also b"},
      {{"--print-settings", "a", "--check"}, "tavlo: --print-settings goes with no --check"},
      {{"--write", "--print-settings", "a"}, "tavlo: --write goes with no --print-settings"},
      {{"--print-settings", "a", "--exclude", "b"}, "tavlo: --exclude goes with --check, --diff and --write only"},
      {{"--check", "--dialect", "--quiet", "a"}, "tavlo: option --dialect needs a value"},
      {{"--check", "--quiet=yes", "a"}, "tavlo: unknown option --quiet=yes; see tavlo --help"},
      {{"--dialect", "vb", "-"}, "tavlo: unknown dialect vb: say qb, qb64 or fb"},
      {{"--check", "--dialect=", "a"}, "tavlo: option --dialect needs a value"},
      {{"--check", "a", "--dialect"}, "tavlo: option --dialect needs a value"},
      {{"-", "--dialect"}, "tavlo: option --dialect needs a value"},
      {{"--dialect", "fb"}, "tavlo: say --check, --diff or --write, or - for the filter (tavlo --help tells more)"},
      {{"--lsp", "--check"}, "tavlo: --lsp takes no other option: tavlo --lsp"},
      {{"--check", "a", "--lsp"}, "tavlo: --lsp takes no other option: tavlo --lsp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mode, OptionMode::Mistake);
    EXPECT_EQ(options.mistake, c.want);
  }
}

// Looks at what was given as distinct from what holds: these flags and the optional dialect decide
// whether a project's configuration may have its say.
TEST(OptionsTest, TheOptionsOfTheTreeForms) {
  struct Case {
    Words arguments;
    OptionMode mode;
    // The rows give these four by position, in this order; as all are bool, two swapped values
    // would still compile.
    bool firstTabGiven, indentGiven, backup, quiet;
    std::size_t jobs;
    // Empty when no dialect was named. settings.dialect cannot show this, since it is Qb both by
    // default and after "--dialect qb".
    std::optional<Dialect> dialect;
    Words paths;
  };
  // "--indent 3" and "--first-tab=5" repeat the default values on purpose: the numbers would look
  // the same without them, but the flags must be true. After "--", the words "-j" and "2" are two
  // paths and jobs stays 0.
  const Case cases[] = {
      {{"--write", "src"}, OptionMode::Write, false, false, false, false, 0, std::nullopt, {"src"}},
      {{"--write", "--backup", "--jobs", "3", "a", "b"}, OptionMode::Write, false, false, true, false, 3,
       std::nullopt, {"a", "b"}},
      {{"--quiet", "--diff", "--jobs=12", "--dialect", "qb64", "a"}, OptionMode::Diff, false, false, false, true,
       12, Dialect::Qb64, {"a"}},
      {{"--check", "--indent", "3", "--dialect=fb", "a"}, OptionMode::Check, false, true, false, false, 0, Dialect::Fb,
       {"a"}},
      {{"--check", "--first-tab=5", "a"}, OptionMode::Check, true, false, false, false, 0, std::nullopt, {"a"}},
      {{"a", "-q", "-j", "2", "b", "--write"}, OptionMode::Write, false, false, false, true, 2, std::nullopt,
       {"a", "b"}},
      {{"--check", "--", "--quiet"}, OptionMode::Check, false, false, false, false, 0, std::nullopt, {"--quiet"}},
      {{"--check", "--", "-j", "2"}, OptionMode::Check, false, false, false, false, 0, std::nullopt, {"-j", "2"}},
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
  // The filter's output is what was asked for: --quiet is taken and changes nothing.
  const Options filter = ParseOptions({"-", "--quiet", "4", "2"});
  EXPECT_EQ(filter.mode, OptionMode::Filter) << filter.mistake;
  EXPECT_EQ(filter.settings.firstTab, 4);
  EXPECT_EQ(filter.settings.indent, 2);
  // Numbers given as the filter's words count as given, just as --first-tab and --indent do.
  EXPECT_TRUE(filter.firstTabGiven && filter.indentGiven);
  // A "-" on its own leaves both flags false although settings hold 5 and 3.
  const Options bare = ParseOptions({"-"});
  EXPECT_FALSE(bare.firstTabGiven || bare.indentGiven);
}

// Every option form takes the dialect; none named is QuickBASIC.
TEST(OptionsTest, Dialects) {
  // The first tab is checked beside the dialect to show that the option takes no word's place: in
  // "- 4 --dialect fb" and in "-,--dialect=fb,4" the 4 is still the first tab.
  struct Case {
    Words arguments;
    OptionMode mode;
    Dialect dialect;
    std::int16_t firstTab;
  };
  // When the option is repeated on both sides of "-", the later one wins: fb and then qb gives Qb.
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

// The filter's words are read as the plain command line reads them.
TEST(OptionsTest, BadNumbersAmongTheFilterWordsAreRunTimeErrors) {
  // 40000 is above 32767, the largest 16-bit value, and overflows. The same kind of excess in an
  // option, such as --first-tab=32768, is a Mistake with a message and is not thrown.
  EXPECT_EQ(ErrorOf([] { ParseOptions({"-", "40000"}); }), ErrorKind::Overflow);
  // 1E400 is beyond the range of a double, which ends near 1.8E308. It stands in the second place,
  // so the indentation word is held to the same rule as the first tab.
  EXPECT_EQ(ErrorOf([] { ParseOptions({"-", "4", "1E400"}); }), ErrorKind::Overflow);
  // "%" marks an integer in BASIC, which a number with a fraction cannot be, so the kind is
  // TypeMismatch and not Overflow.
  EXPECT_EQ(ErrorOf([] { ParseOptions({"-", "1.5%"}); }), ErrorKind::TypeMismatch);
}

// The help text is searched for its forms instead of being compared as a whole, so the prose
// around them can change freely. A new option shows up here only if its form is added to the list.
TEST(OptionsTest, HelpAndVersion) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with(UsageText()));
  for (const char* form : {"tavlo [OPTION...] - [first-tab] [indentation]", "tavlo --check [OPTION...] PATH...",
                           "tavlo --diff [OPTION...] PATH...", "tavlo --write [OPTION...] [--backup] PATH...",
                           "tavlo --print-settings PATH", "tavlo --version", "--stdin-filepath PATH",
                           "--exclude GLOB", "--style S", "--indent-style S", "--case-indent", "--label-indent",
                           "--keyword-case C", "-j N, --jobs N", "-q, --quiet"}) {
    EXPECT_NE(help.find(form), std::string::npos) << form;
  }
  // The three parts are joined as adjacent string literals, so TAVLO_VERSION must expand to a
  // quoted string. The space before it matters: without one, the name would be read as a suffix of
  // the literal.
  EXPECT_EQ(VersionText(), "tavlo " TAVLO_VERSION "\n");
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// Follows the patterns through to both lists, because a pattern read wrongly tends to turn up
// among the paths.
TEST(OptionsTest, ExcludePatterns) {
  struct Case {
    Words arguments;
    Words excludes;
    Words paths;
    // Empty for a row that must parse. Where it is set, both lists are expected empty, even for
    // "--check src --exclude", where src was typed before the mistake: nothing read so far is
    // handed back.
    std::string mistake;
  };
  // "--exclude=a=b" is cut at its first "=" and keeps "a=b" as the pattern. An empty word after
  // --exclude counts as a missing value; it neither becomes an empty pattern nor makes the option
  // reach on to "src".
  const std::vector<Case> cases = {
      {{"--check", "--exclude", "gen", "src", "--exclude=*.bi"}, {"gen", "*.bi"}, {"src"}, ""},
      // The word after it is the pattern unless it is an option; one that
      // begins with "--" is written with "=".
      {{"--write", "--exclude", "-old.bas", "--exclude=--x", "src"}, {"-old.bas", "--x"}, {"src"}, ""},
      {{"--write", "--exclude", "--backup", "src"}, {}, {}, "tavlo: option --exclude needs a value"},
      {{"--check", "--exclude=a=b", "src"}, {"a=b"}, {"src"}, ""},
      {{"--check", "src", "--exclude"}, {}, {}, "tavlo: option --exclude needs a value"},
      {{"--check", "--exclude=", "src"}, {}, {}, "tavlo: option --exclude needs a value"},
      {{"--check", "--exclude", "", "src"}, {}, {}, "tavlo: option --exclude needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.mistake, c.mistake);
    EXPECT_EQ(options.excludes, c.excludes);
    EXPECT_EQ(options.paths, c.paths);
  }
}

// Checks options.settings, where style, given values and defaults have already been combined, and
// not the optionals that record what was typed.
TEST(OptionsTest, TheStyleOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Style style;
    // Depends on the style only when no indentation was given: classic leaves 3 and modern makes
    // it 4. A given one wins in either spelling, so "--style=modern - 5 2" and "--style modern
    // --indent 2" both end at 2.
    std::int16_t indent;
    bool tabs, caseIndent, labelIndent;
    KeywordCase keywordCase;
  };
  // The "MODERN" row sets every style option at once, to show that they do not disturb one
  // another; indenting with tabs leaves the indentation at modern's 4.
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

}  // namespace
}  // namespace tavlo
