// The real binary in the modern style: the filter, --check and --write with
// the options, with .editorconfig, and the language server with its settings
// and a request's FormattingOptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/line_loop.h"
#include "lsp_client.h"

namespace tavlo {
namespace {

using nlohmann::json;
using testing_support::ApplyEdits;
using testing_support::LspClient;
using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kBinary = TAVLO_BINARY;

// The lines differ where the styles do: a CASE with a statement after its colon, a statement
// indented too far with a comment three blanks behind it, a label at the margin and a line of five
// blanks.
const std::string kSource =
    "SUB Main ()\n"
    "  SELECT CASE k\n"
    "  CASE 1: x = 2\n"
    "  CASE ELSE\n"
    "        y = 3   ' aligned\n"
    "  END SELECT\n"
    "Again:\n"
    "     \n"
    "END SUB\n";

TEST(ModernStyleE2eTest, TheFilterInBothStyles) {
  struct Case {
    std::vector<std::string> arguments;
    std::string want;
  };
  // The dash for standard input may stand before or after the options. With "1" and "2" after it,
  // SUB still starts at the margin and each level is two blanks. The classic result counts a first
  // tab of 5 and 3 for each level: SUB at 5 + 3 = 8, SELECT at 11, x = 2 at 14. Its comment moves
  // to the next multiple of 16: y = 3 ends at column 19, so 13 blanks bring it to 32.
  const Case cases[] = {
      {{"--style", "modern", "-"},
       "SUB Main ()\n    SELECT CASE k\n    CASE 1: x = 2\n    CASE ELSE\n        y = 3   ' aligned\n    END SELECT\n"
       "Again:\n\nEND SUB\n"},
      {{"-", "--style", "modern", "--indent-style", "tab", "--case-indent", "--label-indent"},
       "SUB Main ()\n\tSELECT CASE k\n\t\tCASE 1: x = 2\n\t\tCASE ELSE\n\t\t\ty = 3   ' aligned\n\tEND SELECT\n"
       "\tAgain:\n\nEND SUB\n"},
      {{"--style", "modern", "-", "1", "2"},
       "SUB Main ()\n  SELECT CASE k\n  CASE 1: x = 2\n  CASE ELSE\n    y = 3   ' aligned\n  END SELECT\nAgain:\n\n"
       "END SUB\n"},
      // The classic style as it always was.
      {{"-", "--style", "classic"},
       "        SUB Main ()\n           SELECT CASE k\n           CASE 1\n              x = 2\n           CASE ELSE\n"
       "              y = 3             ' aligned\n           END SELECT\nAgain:\n          \n        END SUB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult r = RunBinary(kBinary, c.arguments, "/", kSource);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.err, "");
  }
}

// A nesting error is not a failure: the status stays 0 and the message goes to standard error,
// with "-" as the file name and 1 as the line. The marker follows the whole line, not the NEXT
// inside it, so the three statements stay together.
TEST(ModernStyleE2eTest, TheFilterSaysWhereTheNestingWentWrongAndWritesTheMarker) {
  const RunResult r = RunBinary(kBinary, {"--style", "modern", "--dialect", "fb", "-"}, "/", "x = 1: Next: y = 2\nz\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "x = 1: Next: y = 2\n" + std::string(kNestingMarker) + "\nz\n");
  EXPECT_EQ(r.err, "-:1: NEXT without an open block\n");
}

TEST(ModernStyleE2eTest, WriteAndCheckTakeTheStyleFromEditorConfig) {
  TempDir dir;
  std::filesystem::create_directories(dir / "qb64");
  std::filesystem::create_directories(dir / "fb");
  std::filesystem::create_directories(dir / "old");
  // [*.bas] has no slash, so it matches in the subdirectories too, and a later section overrides
  // it, as old does with classic. The fb section sets no tavlo_case_indent, so CASE stays at
  // SELECT's column there.
  dir.Write(".editorconfig",
            "root = true\n[*.bas]\ntavlo_style = modern\n"
            "[qb64/*.bas]\nindent_size = 4\ntavlo_case_indent = true\ntavlo_dialect = qb64\n"
            "[fb/*.bas]\nindent_style = tab\ntavlo_dialect = fb\n"
            "[old/*.bas]\ntavlo_style = classic\ntrim_trailing_whitespace = true\n");
  // The number 10 has a blank after it, to be trimmed in each of the three results. The modern
  // results put the note at the column of x = 2 below it; the classic one leaves it at the margin.
  const std::string module = "SELECT CASE k\nCASE 1\nx = 1\nEND SELECT\n10 \nIF a THEN\n' note\nx = 2\nEND IF\n";
  for (const char* name : {"qb64/a.bas", "fb/a.bas", "old/a.bas"}) dir.Write(name, module);
  // This must run before --write, while the files are still out of style; afterwards the same
  // command has to return 0.
  const RunResult check = RunBinary(kBinary, {"--check", "."}, dir.path());
  EXPECT_EQ(check.status, 1) << check.err;
  const RunResult write = RunBinary(kBinary, {"--write", "."}, dir.path());
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(ReadFile(dir / "qb64/a.bas"),
            "SELECT CASE k\n    CASE 1\n        x = 1\nEND SELECT\n10\nIF a THEN\n    ' note\n    x = 2\nEND IF\n");
  EXPECT_EQ(ReadFile(dir / "fb/a.bas"), "SELECT CASE k\nCASE 1\n\tx = 1\nEND SELECT\n10\nIF a THEN\n\t' note\n\tx = 2\nEND IF\n");
  // The classic style with no blanks at the lines' ends.
  EXPECT_EQ(ReadFile(dir / "old/a.bas"),
            "        SELECT CASE k\n        CASE 1\n           x = 1\n        END SELECT\n 10\n        IF a THEN\n"
            "' note\n           x = 2\n        END IF\n");
  // A second run changes nothing.
  const RunResult again = RunBinary(kBinary, {"--check", "."}, dir.path());
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  // The options typed win.
  const RunResult typed = RunBinary(kBinary, {"--check", "--style", "classic", "qb64/a.bas"}, dir.path());
  // The file was just written in the modern style, so status 1 shows that --style classic
  // outranked tavlo_style.
  EXPECT_EQ(typed.status, 1) << typed.err;
}

// The server's settings travel in initializationOptions. The capabilities need json::object(),
// since a bare {} would be sent as null.
json Initialize(const json& options) {
  return {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()},
          {"initializationOptions", options}};
}

TEST(ModernStyleE2eTest, TheLanguageServerTakesTheStyleAndTheRequestsIndentation) {
  struct Case {
    json settings;
    json options;
    std::string want;
  };
  const std::string source = "DO\n  x = 1\n' c\nLOOP\n";
  // In the modern style tabSize and insertSpaces set the indentation, but an indent among the
  // settings wins: 3 beats a tabSize of 8. With no settings the style is classic, and the
  // request's options change nothing: DO stands at 8 and x = 1 at 11.
  const Case cases[] = {
      {{{"style", "modern"}}, {{"tabSize", 2}, {"insertSpaces", true}}, "DO\n  x = 1\n' c\nLOOP\n"},
      {{{"style", "modern"}}, {{"tabSize", 4}, {"insertSpaces", false}}, "DO\n\tx = 1\n' c\nLOOP\n"},
      {{{"style", "modern"}, {"indent", 3}}, {{"tabSize", 8}, {"insertSpaces", true}}, "DO\n   x = 1\n' c\nLOOP\n"},
      {json::object(), {{"tabSize", 8}, {"insertSpaces", false}}, "        DO\n           x = 1\n' c\n        LOOP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.dump() + " " + c.options.dump());
    // Settings are given once, at initialize, so each case starts a server of its own.
    LspClient client(kBinary);
    ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize(c.settings))));
    const std::string uri = "file:///nowhere/M.BAS";
    client.Notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", source}}}});
    const std::optional<json> formatted =
        client.AnswerTo(client.Request("textDocument/formatting", {{"textDocument", {{"uri", uri}}}, {"options", c.options}}));
    ASSERT_TRUE(formatted);
    // The answer is a list of edits against the text sent in didOpen, so they are applied to that
    // same source before comparing.
    EXPECT_EQ(ApplyEdits(source, (*formatted)["result"]), c.want);
    // The protocol asks for shutdown before exit; a server told to exit without it ends with
    // status 1, and the check for 0 would fail.
    client.AnswerTo(client.Request("shutdown", nullptr));
    client.Notify("exit", nullptr);
    EXPECT_EQ(client.Wait(), 0);
  }
}

}  // namespace
}  // namespace tavlo
