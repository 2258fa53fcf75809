// A real editor as the server's client: headless Neovim opens a module,
// shows the server's diagnostics and formats the buffer through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "binary_runner.h"

namespace tavlo {
namespace {

// Tries the parts of PATH in order and returns the first executable match, or an empty string.
// With "/a:/b" the first colon is at 2, so 3 characters go and "/b" is left; the last part has no
// colon and empties rest.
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
  ASSERT_FALSE(timeout.empty());
  testing_support::TempDir dir;
  dir.Write("PROG.BAS", "SUB Show\nFOR i = 1 TO 3: PRINT i\nEND SUB\nx = 1 ' done\n");
  setenv("TAVLO_BINARY", TAVLO_BINARY, 1);
  setenv("TAVLO_MODULE", (dir / "PROG.BAS").c_str(), 1);
  setenv("TAVLO_RESULT", (dir / "result").c_str(), 1);
  const std::string script = std::string(TAVLO_TEST_DATA) + "/../nvim/lsp_session.lua";
  // timeout ends an editor that hangs after 60 seconds with a status other than 0, which fails the
  // check below.
  const testing_support::RunResult run = testing_support::RunBinary(
      timeout, {"60", nvim, "--headless", "--clean", "-c", "luafile " + script}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // Diagnostic lines count from 1 here. END SUB closes the FOR, so it stands at the FOR's column
  // and x = 1 is still inside the SUB. Comments go to the next multiple of 16: 11 blanks and 5
  // characters make 16, so 16 more blanks put it at 32.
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

}  // namespace
}  // namespace tavlo
