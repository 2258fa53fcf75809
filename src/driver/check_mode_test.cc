/*
 * Runs `--check` and `--diff` over files held in memory and compares the exit status and both
 * output streams word for word. Modules are planted as kRaw, which formatting would change, as
 * kDone, its formatted form, or as short texts of a test's own. Status 0 means nothing would
 * change, 1 that something would, and 2 that some path failed, whatever the others gave.
 */
#include "driver/check_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "broken_layout.h"
#include "driver/format_module.h"
#include "driver/run.h"
#include "fake_platform.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;

const std::string kRaw = "DO\r\nx = 1\r\nLOOP\r\n";
// Computed from kRaw during static initialisation, so it must stay below it: objects of one file
// are constructed in the order they are defined.
const std::string kDone = FormatModuleText(kRaw, FormatSettings{});

struct Fakes : FakePlatform {
  // Nothing but reading and listing happened.
  void ExpectNothingWritten() const {
    // This lists what is allowed, not what is forbidden, so any other logged operation fails the
    // test and its entry is shown.
    for (const std::string& entry : files.log) {
      EXPECT_TRUE(entry.starts_with("open-read ") || entry.starts_with("list ")) << entry;
    }
    EXPECT_TRUE(speaker.tones.empty());
  }
};

// A tree with modules that would change and modules that would not, nested
// directories, a link back up the tree, a link to a module, a link that
// leads nowhere, a directory that cannot be read and a file that is no module.
void PlantTree(MemoryFileSystem& files) {
  files.directories = {"t", "t/sub", "t/sub/deep", "t/locked"};
  files.files = {{"t/A.BAS", kRaw},        {"t/b.bas", kDone},          {"t/sub/C.Bas", kRaw},
                 {"t/sub/deep/d.BaS", kDone}, {"t/sub/notes.txt", kRaw}, {"t/z.bas", kDone}};
  files.links = {{"t/sub/up", "t"}, {"t/L.BAS", "t/A.BAS"}, {"t/gone.bas", "t/nothing"}};
  files.failOpen = {"t/locked"};
}

TEST(CheckModeTest, NamesWhatWouldChangeInSortedOrder) {
  Fakes f;
  PlantTree(f.files);
  EXPECT_EQ(f.Run({"--check", "t"}), 2);
  // The six are A.BAS, L.BAS, b.bas, z.bas, sub/C.Bas and sub/deep/d.BaS: the case of the ending
  // does not matter, and a link counts beside its target. The two paths that fail are outside the
  // total.
  EXPECT_EQ(f.console.out, "t/A.BAS\nt/L.BAS\nt/sub/C.Bas\n3 of 6 modules would change, 2 errors\n");
  EXPECT_EQ(f.console.err, "tavlo: t/gone.bas: cannot be read\ntavlo: t/locked: cannot be read\n");
  f.ExpectNothingWritten();
  // The link back up the tree is not followed: "t" is listed once.
  EXPECT_EQ(std::count(f.files.log.begin(), f.files.log.end(), "list t"), 1);
}

TEST(CheckModeTest, Statuses) {
  struct Case {
    Words arguments;
    int status;
    std::string out;
    std::string err;
  };
  // A path named as an argument is treated differently from one met in a directory: notes.txt is
  // checked despite its ending, and the dead link is "no such file or directory", not "cannot be
  // read". In the last case b.bas, laid out with the default settings, differs under the narrower
  // ones.
  const Case cases[] = {
      {{"--check", "t/b.bas", "t/z.bas"}, 0, "0 of 2 modules would change\n", ""},
      {{"--check", "t/sub/deep"}, 0, "0 of 1 module would change\n", ""},
      {{"--check", "t/sub"}, 1, "t/sub/C.Bas\n1 of 2 modules would change\n", ""},
      {{"--check", "t/sub/notes.txt"}, 1, "t/sub/notes.txt\n1 of 1 module would change\n", ""},
      {{"--check", "nope", "t/b.bas"}, 2, "0 of 1 module would change, 1 error\n",
       "tavlo: nope: no such file or directory\n"},
      {{"--check", "t/gone.bas"}, 2, "0 of 0 modules would change, 1 error\n",
       "tavlo: t/gone.bas: no such file or directory\n"},
      {{"--check", "--first-tab", "1", "--indent", "2", "t/b.bas"}, 1, "t/b.bas\n1 of 1 module would change\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    Fakes f;
    PlantTree(f.files);
    EXPECT_EQ(f.Run(c.arguments), c.status);
    EXPECT_EQ(f.console.out, c.out);
    EXPECT_EQ(f.console.err, c.err);
    f.ExpectNothingWritten();
  }
}

TEST(CheckModeTest, SettingsAreThoseOfTheModule) {
  Fakes f;
  f.files.files = {{"N.BAS", FormatModuleText(kRaw, FormatSettings{1, 2})}};
  EXPECT_EQ(f.Run({"--check", "--first-tab=1", "--indent=2", "N.BAS"}), 0);
  EXPECT_EQ(f.Run({"--check", "N.BAS"}), 1);
}

TEST(CheckModeTest, WhatFollowsACtrlZAndRunTimeErrors) {
  Fakes f;
  // What follows a Ctrl-Z is kept, so it changes nothing; padding alone is
  // dropped, which does.
  f.files.files = {{"CUT.BAS", kDone + "\x1a junk"},
                   {"LONG.BAS", std::string(40000, 'x')},
                   {"OK.BAS", kDone},
                   {"PAD.BAS", kDone + std::string("\x1a\0\x1a", 3)}};
  // The 40000 characters of LONG.BAS exceed the 32767 a line may have. It is left out of the total
  // and raises the status to 2, yet the modules after it are still checked.
  EXPECT_EQ(f.Run({"--check", "CUT.BAS", "LONG.BAS", "OK.BAS", "PAD.BAS"}), 2);
  EXPECT_EQ(f.console.out, "PAD.BAS\n1 of 3 modules would change, 1 error\n");
  EXPECT_EQ(f.console.err, "tavlo: LONG.BAS: Illegal function call\n");
}

TEST(CheckModeTest, DiffIsColouredOnlyAtATerminal) {
  for (bool terminal : {false, true}) {
    Fakes f;
    f.console.stdoutTerminal = terminal;
    f.files.files = {{"A.BAS", "x = 1\r\n"}, {"B.BAS", kDone}};
    EXPECT_EQ(f.Run({"--diff", "A.BAS", "B.BAS"}), 1);
    const std::string plain =
        "--- A.BAS\n+++ A.BAS (re-indented)\n@@ -1 +1 @@\n-x = 1\r\n+        x = 1\r\n"
        "1 of 2 modules would change\n";
    // Each colour is reset before the line end, so the CR LF stays outside the escape sequences;
    // the closing count has no colour.
    const std::string coloured =
        "\x1b[1m--- A.BAS\x1b[m\n\x1b[1m+++ A.BAS (re-indented)\x1b[m\n\x1b[36m@@ -1 +1 @@\x1b[m\n"
        "\x1b[31m-x = 1\x1b[m\r\n\x1b[32m+        x = 1\x1b[m\r\n1 of 2 modules would change\n";
    EXPECT_EQ(f.console.out, terminal ? coloured : plain);
    f.ExpectNothingWritten();
  }
}

TEST(CheckModeTest, AFaultOfTheLayoutIsAnError) {
  Fakes f;
  f.files.files = {{"A.BAS", "' no digits\r\nx = 1\r\n"}, {"B.BAS", "y = z\r\n"}};
  EXPECT_EQ(f.Run({"--check", "A.BAS", "B.BAS"}, LayoutLosingALastDigit), 2);
  EXPECT_EQ(f.console.out, "B.BAS\n1 of 1 module would change, 1 error\n");
  EXPECT_EQ(f.console.err, "tavlo: TAVLO found a fault in its own output at line 2; A.BAS is unchanged\n");
}

}  // namespace
}  // namespace tavlo
