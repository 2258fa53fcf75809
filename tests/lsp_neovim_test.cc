// A real editor as the server's client: headless Neovim opens a module,
// shows the server's diagnostics and formats the buffer through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace tavlo {
namespace {

// Gives the first entry of the PATH that holds an executable `name`, or "" when none does. For
// "/a:/b" it tries /a/name, drops the three bytes "/a:" and then tries /b/name; with no colon
// left, substr takes the whole rest and the loop ends.
std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  return {};
}

TEST(LspNeovimTest, FormatsABufferAndShowsItsNestingErrors) {
  const std::string nvim = FindInPath("nvim");
  if (nvim.empty()) GTEST_SKIP() << "nvim is not installed (apt-get install neovim): the editor test is skipped";
  const std::string timeout = FindInPath("timeout");
  // A missing Neovim skips the test, but a missing timeout fails it: timeout ends an editor that
  // hangs after 60 seconds, and its own status is then not 0.
  ASSERT_FALSE(timeout.empty());
  testing_support::TempDir dir;
  dir.Write("PROG.BAS", "SUB Show\nFOR i = 1 TO 3: PRINT i\nEND SUB\nx = 1 ' done\n");
  // The Lua script takes no arguments; the binary, the module and the file for its findings are
  // handed over in the environment.
  setenv("TAVLO_BINARY", TAVLO_BINARY, 1);
  setenv("TAVLO_MODULE", (dir / "PROG.BAS").c_str(), 1);
  setenv("TAVLO_RESULT", (dir / "result").c_str(), 1);
  const std::string script = std::string(TAVLO_TEST_DATA) + "/../nvim/lsp_session.lua";
  // --clean keeps the configuration and plugins of whoever runs the test out of the session.
  const testing_support::RunResult run = testing_support::RunBinary(
      timeout, {"60", nvim, "--headless", "--clean", "-c", "luafile " + script}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing_support::ReadFile(dir / "result"),
            "diagnostic 3 tavlo END SUB closes FOR, opened at line 2\n"
            "diagnostic 1 tavlo SUB is never closed\n"
            "buffer         SUB Show\n"
            "buffer            FOR i = 1 TO 3\n"
            "buffer               PRINT i\n"
            "buffer            END SUB\n"
            "buffer            x = 1                ' done\n");
  // The server wrote no file: the module on disk is as it was.
  EXPECT_EQ(testing_support::ReadFile(dir / "PROG.BAS"), "SUB Show\nFOR i = 1 TO 3: PRINT i\nEND SUB\nx = 1 ' done\n");
}

// The Neovim configuration of the README, taken from the README as it
// stands: the first Lua block after the paragraph that begins "Neovim (".
std::string ReadmeRecipe() {
  const std::string readme = testing_support::ReadFile(std::string(TAVLO_TEST_DATA) + "/../../README.md");
  // The leading line feed ties the match to the start of a line, so the same words inside a
  // sentence are passed over.
  const std::size_t paragraph = readme.find("\nNeovim (");
  if (paragraph == std::string::npos) return {};
  const std::size_t open = readme.find("```lua\n", paragraph);
  if (open == std::string::npos) return {};
  // Seven is the length of the opening fence with its line feed.
  const std::size_t begin = open + 7;
  const std::size_t close = readme.find("\n```", begin);
  // `close` is the line feed before the closing fence, and the + 1 keeps it: for a block holding
  // just "x", two bytes are returned, "x" and its line feed. A missing piece gives "", which the
  // callers' search for "tavlo" turns into a failure.
  return close == std::string::npos ? std::string() : readme.substr(begin, close + 1 - begin);
}

TEST(LspNeovimTest, TheReadmeConfigurationServesEveryKindOfBasicBuffer) {
  const std::string nvim = FindInPath("nvim");
  if (nvim.empty()) GTEST_SKIP() << "nvim is not installed (apt-get install neovim): the editor test is skipped";
  const std::string timeout = FindInPath("timeout");
  ASSERT_FALSE(timeout.empty());
  const std::string recipe = ReadmeRecipe();
  ASSERT_NE(recipe.find("tavlo"), std::string::npos) << "no Neovim configuration found in the README";
  testing_support::TempDir dir;
  dir.Write("init.lua", recipe);
  const std::string raw = "DO\nx = 1\nLOOP\n";
  const std::string done = testing_support::RunBinary(TAVLO_BINARY, {"-"}, dir.path(), raw).out;
  // If the layout left `raw` as it is, the files of served and unserved buffers would look the
  // same and the check of their bytes would prove nothing.
  ASSERT_NE(done, raw);
  std::filesystem::create_directory(dir / "sub");
  // The extensions come in mixed case, since the configuration has to match them in any. The .txt
  // files can be served through their filetype alone, and g.txt, which gets none of the three, has
  // to stay without a server.
  const std::vector<std::string> names = {"a.bas", "B.BAS", "c.Bi", "d.bm", "e.txt", "f.txt", "g.txt", "sub/h.BM"};
  for (const std::string& name : names) dir.Write(name, raw);
  // The server is the tavlo found on the PATH, as the configuration names it.
  const std::string binaryDir = std::filesystem::path(TAVLO_BINARY).parent_path();
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "/usr/bin:/bin";
  // The change is made in the test's own environment for the editor to inherit. It is undone right
  // after the run, before an ASSERT can leave the test, so later tests do not find this PATH.
  setenv("PATH", (binaryDir + ":" + oldPath).c_str(), 1);
  setenv("TAVLO_RESULT", (dir / "result").c_str(), 1);
  // A name may be followed by a colon and the filetype expected for it in the result; the "!"
  // stands before the one file that is to be left alone.
  setenv("TAVLO_VISITS", "a.bas;B.BAS;c.Bi;d.bm;e.txt:freebasic;f.txt:qb64;!g.txt;sub/h.BM", 1);
  const std::string script = std::string(TAVLO_TEST_DATA) + "/../nvim/recipe_session.lua";
  const testing_support::RunResult run = testing_support::RunBinary(
      timeout, {"60", nvim, "--headless", "--clean", "-c", "luafile init.lua", "-c", "luafile " + script},
      dir.path());
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(run.status, 0) << run.err;
  // Neovim's own filetype of each file does not matter: the names and the
  // three filetypes are served; a folder of its own has a server of its own.
  const std::string result = testing_support::ReadFile(dir / "result");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const bool served = name != "g.txt";
    const std::size_t line = result.find(name + " ");
    ASSERT_NE(line, std::string::npos) << result;
    // A result line is a name, a filetype and a verdict. In "e.txt freebasic served" the spaces
    // are at 5 and 15, so the verdict starts at 16; it is compared with its line feed, seven bytes
    // for "served" and six for "alone".
    EXPECT_EQ(result.substr(result.find(' ', result.find(' ', line) + 1) + 1, served ? 7 : 6),
              served ? "served\n" : "alone\n")
        << result;
    // The bytes on disk are checked too: a served file has to hold what the filter makes of it,
    // and g.txt its first text.
    EXPECT_EQ(testing_support::ReadFile(dir / name), served ? done : raw);
  }
  EXPECT_NE(result.find("e.txt freebasic served\n"), std::string::npos) << result;
  EXPECT_NE(result.find("f.txt qb64 served\n"), std::string::npos) << result;
  // One client serves the files of the temporary folder and another the one in sub.
  EXPECT_NE(result.find("\nclients 2\n"), std::string::npos) << result;
}

// The README's Vim configuration, the first Vim block after "In Vim".
std::string ReadmeVimRecipe() {
  const std::string readme = testing_support::ReadFile(std::string(TAVLO_TEST_DATA) + "/../../README.md");
  // Unlike the search for the Neovim paragraph, this one may match in the middle of a line.
  const std::size_t paragraph = readme.find("In Vim (");
  if (paragraph == std::string::npos) return {};
  const std::size_t open = readme.find("```vim\n", paragraph);
  if (open == std::string::npos) return {};
  const std::size_t begin = open + 7;
  const std::size_t close = readme.find("\n```", begin);
  return close == std::string::npos ? std::string() : readme.substr(begin, close + 1 - begin);
}

// Runs the README's Vim configuration in headless Neovim on the module
// `name` holding `text`, with the binary's folder first on the PATH; gives
// what the session saw, or "" when Neovim is not installed.
std::string RunVimRecipe(const testing_support::TempDir& dir, const std::string& name, const std::string& text) {
  const std::string nvim = FindInPath("nvim");
  const std::string timeout = FindInPath("timeout");
  if (nvim.empty() || timeout.empty()) return {};
  const std::string recipe = ReadmeVimRecipe();
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a function that
  // returns a string cannot do. The session therefore runs even without a recipe.
  EXPECT_NE(recipe.find("tavlo"), std::string::npos) << "no Vim configuration found in the README";
  dir.Write("recipe.vim", recipe);
  dir.Write(name, text);
  const std::string binaryDir = std::filesystem::path(TAVLO_BINARY).parent_path();
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "/usr/bin:/bin";
  setenv("PATH", (binaryDir + ":" + oldPath).c_str(), 1);
  setenv("TAVLO_MODULE", (dir / name).c_str(), 1);
  setenv("TAVLO_RESULT", (dir / "result").c_str(), 1);
  const std::string script = std::string(TAVLO_TEST_DATA) + "/../nvim/vim_recipe_session.lua";
  // Neovim carries out -S and -c in the order given, so the recipe is in force before the session
  // script starts.
  const testing_support::RunResult run = testing_support::RunBinary(
      timeout, {"60", nvim, "--headless", "--clean", "-S", "recipe.vim", "-c", "luafile " + script}, dir.path());
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(run.status, 0) << run.err;
  return testing_support::ReadFile(dir / "result");
}

TEST(VimRecipeTest, AnErrorLeavesTheBufferAsItIsAndItsReportOutOfIt) {
  if (FindInPath("nvim").empty()) GTEST_SKIP() << "nvim is not installed (apt-get install neovim)";
  testing_support::TempDir dir;
  // A line longer than BASIC's strings: a run-time error, status 2.
  const std::string line = "PRINT \"" + std::string(40000, 'x') + "\"";
  // The filter is tried alone first: if it accepted this line, the session below would have no
  // error to report.
  ASSERT_EQ(testing_support::RunBinary(TAVLO_BINARY, {"-"}, dir.path(), line + "\n").status, 2);
  // The result lists the buffer's lines first and the quickfix entries after them. The comparison
  // takes what stands before the first entry; with no entry at all, npos + 1 wraps to 0 and an
  // empty string is compared, which fails.
  const std::string result = RunVimRecipe(dir, "long.bas", "FOR i = 1 TO 2\n" + line + "\nNEXT\n");
  // The buffer is as it was; the report is in the quickfix list.
  EXPECT_EQ(result.substr(0, result.find("\nquickfix ") + 1),
            "buffer FOR i = 1 TO 2\nbuffer " + line + "\nbuffer NEXT\n");
  // The message shows just the first 300 bytes, since the buffer holds a line of over 40,000.
  EXPECT_NE(result.find("\nquickfix "), std::string::npos) << result.substr(0, 300);
  EXPECT_EQ(result.find("error "), std::string::npos) << result.substr(0, 300);
}

TEST(VimRecipeTest, GqReindentsTheBufferAndPutsTheNestingErrorsInTheQuickfixList) {
  if (FindInPath("nvim").empty()) GTEST_SKIP() << "nvim is not installed (apt-get install neovim)";
  testing_support::TempDir dir;
  // The recipe is tested on builds that know --stdin-filepath; a trial run on one harmless line
  // finds out, and a refusal skips the test with the binary's own words.
  const testing_support::RunResult probe =
      testing_support::RunBinary(TAVLO_BINARY, {"--stdin-filepath", "x.bas", "-"}, dir.path(), "x = 1\n");
  if (probe.status != 0) GTEST_SKIP() << "this build takes no --stdin-filepath: " << probe.err;
  const std::string module = "SUB a\nFOR i = 1 TO 2: PRINT i\nEND SUB\n";
  const std::string result = RunVimRecipe(dir, "PROG.BAS", module);
  std::string want;
  const std::string out = testing_support::RunBinary(TAVLO_BINARY, {"-"}, dir.path(), module).out;
  // Each line of the filter's output becomes one "buffer" line. Marker lines are not taken out
  // here, unlike in the tests of the language server, because Vim puts the filter's output into
  // the buffer as it is. The loop relies on the output ending in a line feed.
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    want += "buffer " + out.substr(at, end - at) + "\n";
    at = end + 1;
  }
  want += "quickfix 1 PROG.BAS 3  END SUB closes FOR, opened at line 2\n";
  want += "quickfix 1 PROG.BAS 1  SUB is never closed\n";
  EXPECT_EQ(result, want);
}

}  // namespace
}  // namespace tavlo
