// Runs the real tavlo binary on the command lines that a user of other
// formatters types: options after the paths, several modules on the plain
// command line, the filter of an editor with the path of its buffer, the
// settings of a path and where they come from, the check of a module whose
// nesting is wrong, and the hint for a module of another dialect.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Words = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

const std::string kBinary = TAVLO_BINARY;

RunResult Tavlo(const TempDir& dir, const Words& arguments, const std::string& input = "") {
  return RunBinary(kBinary, arguments, dir.path(), input);
}

const std::string kLoop = "FOR i = 1 TO 2\r\nx = 1\r\nNEXT\r\n";
const std::string kLoopLaidOut = "        FOR i = 1 TO 2\r\n           x = 1\r\n        NEXT\r\n";

// The plain command line takes one module: a second or third word that
// names one (a shell's *.bas) is refused, and nothing is touched.
TEST(CommandLineE2eTest, ThePlainFormRefusesASecondModule) {
  struct Case {
    Words arguments;
    Files files;
  };
  const Case cases[] = {
      {{"a.bas", "b.bas"}, {{"a.bas", kLoop}, {"b.bas", kLoop}}},
      {{"a.bas", "B.BI"}, {{"a.bas", kLoop}, {"B.BI", kLoop}}},
      {{"a", "4", "c.Bm"}, {{"a.bas", kLoop}, {"c.Bm", kLoop}}},
      {{"a 4,c.bas"}, {{"a.bas", kLoop}, {"c.bas", kLoop}}},
      {{"A.BAS", "A.BAS"}, {{"A.BAS", kLoop}}},
      {{"a", "OTHER.BAS"}, {{"a.bas", kLoop}, {"other.bas", kLoop}}},
      {{"a", "x", "sub/Inc.bi"}, {{"a.bas", kLoop}, {"sub/inc.BI", kLoop}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    const RunResult r = Tavlo(dir, c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavlo: one module at a time; tavlo --write NAME... re-indents several\n");
    EXPECT_EQ(r.out, "");
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(ReadFile(dir / name), bytes) << name;
    // No backup, no work file: the files and the one folder, nothing else.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, c.files.size() + 1);
  }
}

// A second word that names no module of those endings, or none that is
// there, is still read as a number: the plain form as it always was.
TEST(CommandLineE2eTest, ThePlainFormStillReadsNumbers) {
  struct Case {
    Words arguments;
    std::string want;
  };
  const Case cases[] = {
      {{"a", "nothere.bas"}, kLoopLaidOut},
      {{"a", "notes.txt"}, kLoopLaidOut},
      {{"a", "-3", "-1"}, kLoopLaidOut},
      {{"a", "1", "2", "b.bas"}, "   FOR i = 1 TO 2\r\n     x = 1\r\n   NEXT\r\n"},
      {{"a,-2,4"}, "         FOR i = 1 TO 2\r\n             x = 1\r\n         NEXT\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir dir;
    dir.Write("A.BAS", kLoop);
    dir.Write("notes.txt", "x");
    dir.Write("b.bas", kLoop);
    const RunResult r = Tavlo(dir, c.arguments);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir / "A.BAS"), c.want);
    EXPECT_EQ(ReadFile(dir / "A.BAK"), kLoop);
    EXPECT_EQ(ReadFile(dir / "b.bas"), kLoop);
  }
}

// A word that begins with "--", or "-" and a letter, makes the command line
// an option form wherever it stands.
TEST(CommandLineE2eTest, AnOptionAfterTheModuleIsAnOption) {
  TempDir dir;
  dir.Write("f.bas", kLoop);
  RunResult r = Tavlo(dir, {"f.bas", "--check"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "f.bas\n1 of 1 module would change\n");
  EXPECT_EQ(dir.Files(), (Files{{"f.bas", kLoop}}));
  for (const char* word : {"-v", "-c", "-x"}) {
    r = Tavlo(dir, {"f.bas", word});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("tavlo: unknown option ") + word + "; see tavlo --help\n");
    EXPECT_EQ(r.out, "");
  }
  r = Tavlo(dir, {"f.bas", "--indent", "2", "-q", "--write"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.Files(), (Files{{"f.bas", "       FOR i = 1 TO 2\r\n         x = 1\r\n       NEXT\r\n"}}));
}

// A value that is no whole number in range is named, and nothing is done.
TEST(CommandLineE2eTest, BadValuesDoNothing) {
  struct Case {
    Words arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--write", "f.bas", "--indent", "abc"},
       "tavlo: option --indent needs a whole number from 1 to 32767, not abc\n"},
      {{"--write", "f.bas", "--indent=-4"}, "tavlo: option --indent needs a whole number from 1 to 32767, not -4\n"},
      {{"-", "--first-tab", "0"}, "tavlo: option --first-tab needs a whole number from 1 to 32767, not 0\n"},
      {{"--write", "-j", "0", "f.bas"}, "tavlo: option --jobs needs a whole number from 1 to 1024, not 0\n"},
      {{"--write", "f.bas", "--exclude"}, "tavlo: option --exclude needs a value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir dir;
    dir.Write("f.bas", kLoop);
    const RunResult r = Tavlo(dir, c.arguments, kLoop);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Files(), (Files{{"f.bas", kLoop}}));
  }
}

// The filter with options before and after its "-".
TEST(CommandLineE2eTest, TheFilterTakesOptionsAnywhere) {
  TempDir dir;
  const std::string want = "     FOR i = 1 TO 2\r\n         x = 1\r\n     NEXT\r\n";
  for (const Words& arguments : {Words{"--first-tab", "1", "--indent", "4", "-"},
                                 Words{"-", "--first-tab=1", "--indent=4"}, Words{"--first-tab", "1", "-", "5", "4"},
                                 Words{"-", "1", "--indent", "4"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const RunResult r = Tavlo(dir, arguments, kLoop);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
  }
}

const std::string kEditorConfig =
    "root = true\n"
    "\n"
    "[*.py]\n"
    "indent_size = 8\n"
    "\n"
    "[*.{bas,BAS}]\n"
    "indent_size = 2\n"
    "tavlo_first_tab = 1\n";

// The filter takes the settings of the path it is told its module has, as
// --check takes them for that path, and names the module by it.
TEST(CommandLineE2eTest, StdinFilepathTakesThatPathsSettings) {
  TempDir dir;
  std::filesystem::create_directories(dir / "p r/src");
  dir.Write("p r/.editorconfig", kEditorConfig);
  const std::string open = "FOR i = 1 TO 2\nx = 1\n";
  RunResult r = Tavlo(dir, {"-", "--stdin-filepath", "p r/src/m.bas"}, open);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "   FOR i = 1 TO 2\n     x = 1\n'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!\n");
  EXPECT_EQ(r.err, "p r/src/m.bas:1: FOR is never closed\n");
  // What --check takes for the same path: the filter's output passes it
  // but for the nesting.
  dir.Write("p r/src/m.bas", r.out);
  const RunResult check = Tavlo(dir, {"--check", "p r/src/m.bas"});
  EXPECT_EQ(check.out, "0 of 1 module would change\n");
  EXPECT_EQ(check.err, r.err);
  // The options typed win; a path whose configuration says nothing, or no
  // path, gives the defaults.
  r = Tavlo(dir, {"--stdin-filepath=p r/src/m.bas", "--indent", "4", "-"}, open);
  EXPECT_EQ(r.out, "     FOR i = 1 TO 2\n         x = 1\n'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!\n");
  const std::string plain = "        FOR i = 1 TO 2\n           x = 1\n'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!\n";
  r = Tavlo(dir, {"--stdin-filepath", "p r/m.txt", "-"}, open);
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.err, "p r/m.txt:1: FOR is never closed\n");
  r = Tavlo(dir, {"-"}, open);
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.err, "-:1: FOR is never closed\n");
  // A broken configuration is named and not used, as by --check.
  dir.Write("p r/src/.editorconfig", "[*.bas\nindent_size = 4\n");
  r = Tavlo(dir, {"--stdin-filepath", "p r/src/m.bas", "-"}, kLoop);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kLoopLaidOut);
  EXPECT_NE(r.err.find("p r/src/.editorconfig"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("it is not used"), std::string::npos) << r.err;
}

// --check fails on a module whose nesting is wrong even when re-indenting
// would change nothing, its marker already in place; --diff and --write
// still say only what would change.
TEST(CommandLineE2eTest, CheckFailsOnWrongNestingOfALaidOutModule) {
  TempDir dir;
  dir.Write("ok.bas", kLoopLaidOut);
  dir.Write("m.bas", "x = 1\r\nNEXT\r\n");
  RunResult r = Tavlo(dir, {"--write", "m.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string laidOut = ReadFile(dir / "m.bas");
  ASSERT_NE(laidOut.find("Nesting error detected!"), std::string::npos);
  r = Tavlo(dir, {"--check", "ok.bas", "m.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "0 of 2 modules would change\n");
  EXPECT_EQ(r.err, "m.bas:2: NEXT without an open block\n");
  r = Tavlo(dir, {"--check", "ok.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Tavlo(dir, {"--diff", "m.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 of 1 module would change\n");
  EXPECT_EQ(ReadFile(dir / "m.bas"), laidOut);
}

// Each setting with where it comes from: the line of the .editorconfig
// that set it (the nearest file's, the last matching section's), the
// command line, or the default.
TEST(CommandLineE2eTest, PrintSettingsNamesWhereEachSettingComesFrom) {
  TempDir dir;
  std::filesystem::create_directories(dir / "p/sub");
  dir.Write("p/.editorconfig", std::string(kEditorConfig) +
                                   "tavlo_dialect = fb\n"
                                   "[*.BAS]\n"
                                   "tavlo_first_tab = 6\n"
                                   "tavlo_keyword_case = Upper\n");
  dir.Write("p/sub/.editorconfig", "[*.txt]\nindent_size = 9\n[/*.BAS]\nindent_size = 5\n[*]\nindent_style = tab\n"
                                   "[sub/*]\nindent_size = 7\n");
  const std::string top = dir.path() + "/p/.editorconfig:";
  const std::string sub = dir.path() + "/p/sub/.editorconfig:";
  RunResult r = Tavlo(dir, {"--print-settings", "p/sub/M.BAS", "--style", "modern", "--case-indent"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "tavlo_dialect = fb (" + top + "9)\n" +
                       "tavlo_first_tab = 6 (" + top + "11)\n" +
                       "indent_size = 5 (" + sub + "4)\n" +
                       "tavlo_style = modern (command line)\n" +
                       "indent_style = tab (" + sub + "6)\n" +
                       "tavlo_case_indent = true (command line)\n" +
                       "tavlo_label_indent = false (default)\n" +
                       "tavlo_keyword_case = upper (" + top + "12)\n" +
                       "trim_trailing_whitespace = false (default)\n");
  r = Tavlo(dir, {"--dialect", "qb64", "--print-settings=p/m.bas", "--first-tab", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "tavlo_dialect = qb64 (command line)\n"
                   "tavlo_first_tab = 2 (command line)\n"
                   "indent_size = 2 (" + top + "7)\n"
                   "tavlo_style = classic (default)\n"
                   "indent_style = space (default)\n"
                   "tavlo_case_indent = false (default)\n"
                   "tavlo_label_indent = false (default)\n"
                   "tavlo_keyword_case = keep (default)\n"
                   "trim_trailing_whitespace = false (default)\n");
  // A value that cannot be used is named, and the default shown.
  dir.Write("p/sub/.editorconfig", "[*]\nindent_size = 1E400\n");
  r = Tavlo(dir, {"--print-settings", "p/sub/a.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("indent_size = 3 (default)\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "tavlo: indent_size = 1e400 (for p/sub/a.bas) is no setting: Overflow; it is not used\n");
}

// The default dialect meeting another dialect's module with nesting errors
// says, once a run, what to try; the dialect is never changed by it.
TEST(CommandLineE2eTest, AHintForAModuleOfAnotherDialect) {
  TempDir dir;
  const std::string freeBasic =
      "#include \"fbgfx.bi\"\nNamespace Shapes\nSub Draw()\nWhile x < 3\nx += 1\nEnd While\nEnd Sub\nEnd Namespace\n";
  const std::string errors = ":7: END SUB closes WHILE, opened at line 4\n";
  const std::string qb64 = "$CONSOLE\nDO\n_LIMIT 30\nLOOP UNTIL _KEYHIT\nEND IF\n";
  dir.Write("a.bas", freeBasic);
  dir.Write("b.bas", freeBasic);
  dir.Write("q.bas", qb64);
  dir.Write("plain.bas", "x = 1\nNEXT\n");
  RunResult r = Tavlo(dir, {"--check", "a.bas", "b.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.bas" + errors + "a.bas:3: SUB is never closed\n" +
                       "hint: a.bas looks like FreeBASIC; try --dialect fb\n" +
                       "b.bas" + errors + "b.bas:3: SUB is never closed\n");
  r = Tavlo(dir, {"--check", "q.bas"});
  EXPECT_NE(r.err.find("hint: q.bas looks like QB64; try --dialect qb64\n"), std::string::npos) << r.err;
  r = Tavlo(dir, {"-"}, freeBasic);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "-" + errors + "-:3: SUB is never closed\nhint: - looks like FreeBASIC; try --dialect fb\n");
  r = Tavlo(dir, {"-", "--stdin-filepath", "src/x.bas"}, freeBasic);
  EXPECT_NE(r.err.find("hint: src/x.bas looks like FreeBASIC; try --dialect fb\n"), std::string::npos) << r.err;
  // No hint: a dialect named, no nesting error, or only QuickBASIC's words.
  for (const Words& arguments : {Words{"--check", "--dialect", "qb", "a.bas"}, Words{"--check", "--dialect=fb", "a.bas"},
                                 Words{"--check", "plain.bas"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    r = Tavlo(dir, arguments);
    EXPECT_EQ(r.err.find("hint:"), std::string::npos) << r.err;
  }
  dir.Write(".editorconfig", "[*]\ntavlo_dialect = qb\n");
  r = Tavlo(dir, {"--check", "a.bas"});
  EXPECT_EQ(r.err, "a.bas" + errors + "a.bas:3: SUB is never closed\n");
  dir.Write("ok.bas", "#include \"x.bi\"\nx = 1\n");
  r = Tavlo(dir, {"--check", "ok.bas"});
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tavlo
