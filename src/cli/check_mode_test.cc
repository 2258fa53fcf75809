#include "cli/check_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_reader.h"
#include "cli/run.h"
#include "fake_platform.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;

// Must stay above kDone, which is computed from it while the globals of this file are initialized
// in order.
const std::string kRaw = "DO\r\nx = 1\r\nLOOP\r\n";
// Made by the formatter itself with default settings, so these tests follow a change of layout by
// themselves; the literal diffs further down do not.
const std::string kDone = FormatModuleText(kRaw, FormatSettings{});

struct Fakes : FakePlatform {
  // Nothing but reading and listing happened.
  void ExpectNothingWritten() const {
    // An allow list: an entry of any other kind, such as "open-write", "sync" or "replace", fails
    // the test, and so would a kind added to the log later.
    for (const std::string& entry : files.log) {
      EXPECT_TRUE(entry.starts_with("open-read ") || entry.starts_with("list ")) << entry;
    }
    // The run formats with a SilentSpeaker, so a nesting error must not reach the platform's
    // speaker.
    EXPECT_TRUE(speaker.tones.empty());
  }
};

// A tree with modules that would change and modules that would not, nested
// directories, a link back up the tree, a link to a module, a link that
// leads nowhere, a directory that cannot be read and a file that is no module.
void PlantTree(MemoryFileSystem& files) {
  // "t/locked" is here and in failOpen, so it is typed as a directory and fails only when it is
  // listed.
  files.directories = {"t", "t/sub", "t/sub/deep", "t/locked"};
  // Names sort by byte, capitals first: A.BAS, L.BAS, b.bas, gone.bas, locked, sub, z.bas. The
  // expected outputs rest on that order.
  files.files = {{"t/A.BAS", kRaw},        {"t/b.bas", kDone},          {"t/sub/C.Bas", kRaw},
                 {"t/sub/deep/d.BaS", kDone}, {"t/sub/notes.txt", kRaw}, {"t/z.bas", kDone}};
  // Each link takes another way through the walk: "up" is dropped because its name does not end in
  // .bas, L.BAS leads to a file and is added, gone.bas still leads nowhere when followed and
  // becomes an error.
  files.links = {{"t/sub/up", "t"}, {"t/L.BAS", "t/A.BAS"}, {"t/gone.bas", "t/nothing"}};
  files.failOpen = {"t/locked"};
}

TEST(CheckModeTest, NamesWhatWouldChangeInSortedOrder) {
  Fakes f;
  PlantTree(f.files);
  EXPECT_EQ(f.Run({"--check", "t"}), 2);
  // Six modules are looked at: A, L, b, C, d and z. L.BAS counts beside A.BAS because links are
  // merged only when writing. The two errors make the status 2, which outranks the 1 for modules
  // that would change.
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
  // A walk filters by name but a path on the command line does not: notes.txt is passed over under
  // "t/sub", which leaves C.Bas and d.BaS, yet is checked when named itself. Likewise gone.bas is
  // "cannot be read" in a walk and "no such file or directory" here. An entry that fails to open
  // is an error and no module, hence "0 of 0".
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
  // The module was laid out with first tab 1 and indent 2, so it is unchanged under those options
  // and would change under the defaults.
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
  // LONG.BAS stops with a run-time error before it counts as looked at, so four paths give "3
  // modules". PAD.BAS needs the explicit length 3, since its padding holds a NUL that would end a
  // plain literal.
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
    // A hunk side of one line is written without its count, "-1 +1" and not "-1,1 +1,1".
    const std::string plain =
        "--- A.BAS\n+++ A.BAS (re-indented)\n@@ -1 +1 @@\n-x = 1\r\n+        x = 1\r\n"
        "1 of 2 modules would change\n";
    // The colour is reset before the CR LF, so the line ends stay outside the escape sequences.
    const std::string coloured =
        "\x1b[1m--- A.BAS\x1b[m\n\x1b[1m+++ A.BAS (re-indented)\x1b[m\n\x1b[36m@@ -1 +1 @@\x1b[m\n"
        "\x1b[31m-x = 1\x1b[m\r\n\x1b[32m+        x = 1\x1b[m\r\n1 of 2 modules would change\n";
    EXPECT_EQ(f.console.out, terminal ? coloured : plain);
    f.ExpectNothingWritten();
  }
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// What the log holds for the file `name`, in order, and nothing of others.
std::vector<std::string> LogOf(const MemoryFileSystem& files, const std::string& name) {
  std::vector<std::string> entries;
  for (const std::string& entry : files.log) {
    // Matches the start of a path, so asking for "t/A.BAS" also gives the entries of its work file
    // "t/A.BAS.@$@". The leading space keeps out names that merely contain it further along.
    if (entry.find(" " + name) != std::string::npos) entries.push_back(entry);
  }
  return entries;
}

TEST(WriteModeTest, ReplacesWhatWouldChangeAndTouchesNothingElse) {
  Fakes f;
  PlantTree(f.files);
  f.files.permissions["t/A.BAS"] = 0600;
  const auto before = f.files.files;
  EXPECT_EQ(f.Run({"--write", "t"}), 2);
  EXPECT_EQ(f.console.out, "t/A.BAS\nt/sub/C.Bas\n2 of 5 modules re-indented, 2 errors\n");
  EXPECT_EQ(f.console.err,
            "tavlo: t/L.BAS: the same module as t/A.BAS, written once\n"
            "tavlo: t/gone.bas: cannot be read\n"
            "tavlo: t/locked: cannot be read\n");
  EXPECT_EQ(f.files.files.at("t/A.BAS"), kDone);
  EXPECT_EQ(f.files.files.at("t/sub/C.Bas"), kDone);
  EXPECT_EQ(f.files.permissions.at("t/A.BAS"), 0600u);
  // No backup, no work file left, and the modules that needed nothing were
  // only read.
  for (const auto& [name, bytes] : f.files.files) {
    EXPECT_FALSE(name.ends_with(".@$@") || name.ends_with(".BAK")) << name;
    if (name != "t/A.BAS" && name != "t/sub/C.Bas") {
      EXPECT_EQ(bytes, before.at(name)) << name;
    }
  }
  EXPECT_EQ(LogOf(f.files, "t/b.bas"), (std::vector<std::string>{"open-read t/b.bas"}));
  EXPECT_EQ(LogOf(f.files, "t/A.BAS"),
            (std::vector<std::string>{"open-read t/A.BAS", "open-write t/A.BAS.@$@", "sync t/A.BAS.@$@",
                                      "close t/A.BAS.@$@", "replace t/A.BAS.@$@ t/A.BAS"}));
  // The directory of each module replaced is synced after its rename.
  EXPECT_EQ(std::count(f.files.log.begin(), f.files.log.end(), "sync-dir t"), 1);
  EXPECT_EQ(std::count(f.files.log.begin(), f.files.log.end(), "sync-dir t/sub"), 1);
  // A second run finds nothing to do.
  Fakes again;
  again.files.files = f.files.files;
  again.files.directories = f.files.directories;
  EXPECT_EQ(again.Run({"--check", "t"}), 0);
  EXPECT_EQ(again.console.out, "0 of 5 modules would change\n");
}

TEST(WriteModeTest, BackupsAreKeptAsThePlainFormKeepsThem) {
  struct Case {
    std::string name;
    std::set<std::string> readOnly;
    int status;
    std::string err;
    std::map<std::string, std::string> after;
  };
  // The backup's name is resolved against what is there: P.BAS asks for P.BAK, but an existing
  // p.bak is used under its own spelling. The neighbour p.bak.txt must survive in each case.
  const Case cases[] = {
      {"no backup yet", {}, 0, "", {{"P.BAS", kDone}, {"P.BAK", kRaw}, {"p.bak.txt", "x"}}},
      {"an old backup of another case is replaced",
       {},
       0,
       "",
       {{"P.BAS", kDone}, {"p.bak", kRaw}, {"p.bak.txt", "x"}}},
      {"a read-only backup stays, and so does the module",
       {"p.bak"},
       2,
       "tavlo: P.BAS: File already exists\n",
       {{"P.BAS", kRaw}, {"p.bak", "old"}, {"p.bak.txt", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.files.files = {{"P.BAS", kRaw}, {"p.bak.txt", "x"}};
    // The setup hangs on this exact case name; renaming the case would plant an old backup in it.
    if (c.name != "no backup yet") f.files.files["p.bak"] = "old";
    f.files.readOnly = c.readOnly;
    EXPECT_EQ(f.Run({"--write", "--backup", "P.BAS"}), c.status);
    EXPECT_EQ(f.console.err, c.err);
    // Comparing the whole map also proves that no work file was left behind.
    EXPECT_EQ(f.files.files, c.after);
  }
}

// A UTF-16 module is an error of its own, left as it is; a module whose
// UTF-8 byte order mark is all that differs needs no change, and one that
// changes keeps its mark in front.
TEST(WriteModeTest, ByteOrderMarks) {
  const std::string mark(kUtf8Mark);
  const std::string nul(1, '\0');
  std::string utf16 = "\xFF\xFE";
  for (const char c : kRaw) utf16 += std::string(1, c) + nul;
  const std::map<std::string, std::string> tree = {
      {"t/A.BAS", mark + kRaw}, {"t/B.BAS", mark + kDone}, {"t/U.BAS", utf16}, {"t/Z.BAS", kRaw}};
  const std::string refused = "tavlo: t/U.BAS is UTF-16 text: save it as UTF-8 or as 8-bit text\n";
  struct Case {
    Words arguments;
    std::string out;
  };
  const Case cases[] = {
      {{"--check", "t"}, "t/A.BAS\nt/Z.BAS\n2 of 3 modules would change, 1 error\n"},
      {{"--diff", "t"}, "--- t/A.BAS\n+++ t/A.BAS (re-indented)\n@@ -1,3 +1,3 @@\n-" + mark + "DO\r\n"},
      {{"--write", "--backup", "t"}, "t/A.BAS\nt/Z.BAS\n2 of 3 modules re-indented, 1 error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Fakes f;
    f.files.directories = {"t"};
    f.files.files = tree;
    EXPECT_EQ(f.Run(c.arguments), 2);
    if (c.arguments[0] == "--diff") {
      // The mark stays at the front of the first line, and B is no change.
      EXPECT_TRUE(f.console.out.starts_with(c.out)) << f.console.out;
      EXPECT_NE(f.console.out.find("\n+" + mark + kDone.substr(0, kDone.find('\n') + 1)), std::string::npos);
      EXPECT_EQ(f.console.out.find("t/B.BAS"), std::string::npos);
      EXPECT_TRUE(f.console.out.ends_with("2 of 3 modules would change, 1 error\n"));
    } else {
      EXPECT_EQ(f.console.out, c.out);
    }
    EXPECT_EQ(f.console.err, refused);
    EXPECT_EQ(f.files.files.at("t/U.BAS"), utf16);
    EXPECT_EQ(f.files.files.count("t/U.BAS.@$@"), 0u);
    EXPECT_EQ(f.files.files.count("t/U.BAK"), 0u);
    EXPECT_EQ(f.files.files.at("t/B.BAS"), mark + kDone);
    const bool writes = c.arguments[0] == "--write";
    EXPECT_EQ(f.files.files.at("t/A.BAS"), writes ? mark + kDone : mark + kRaw);
    EXPECT_EQ(f.files.files.count("t/B.BAK"), 0u);
    if (writes) {
      EXPECT_EQ(f.files.files.at("t/A.BAK"), mark + kRaw);
    }
  }
}

TEST(WriteModeTest, AModuleBusyOrChangedDuringTheRunIsLeftAsItIs) {
  // Another run holds B; C is saved anew by an editor while it is read.
  Fakes f;
  f.files.files = {{"A.BAS", kRaw}, {"B.BAS", kRaw}, {"C.BAS", kRaw}, {"D.BAS", kRaw}};
  f.files.busy = {"B.BAS"};
  f.files.chunkSize = 4;
  bool saved = false;
  // Acts as the editor: once C.BAS is open, its version changes under the run. This needs --jobs
  // 1, as with more workers the last log entry could belong to another module.
  f.files.onRead = [&] {
    const bool readingC = !f.files.log.empty() && f.files.log.back() == "open-read C.BAS";
    if (readingC && !saved) {
      saved = true;
      f.files.versions["C.BAS"] = 7;
    }
    return false;
  };
  EXPECT_EQ(f.Run({"--write", "--jobs", "1", "A.BAS", "B.BAS", "C.BAS", "D.BAS"}), 2);
  // B.BAS was never read, so it is not among the three; C.BAS was re-indented in memory before the
  // check of the names refused it, so it is.
  EXPECT_EQ(f.console.out, "A.BAS\nD.BAS\n2 of 3 modules re-indented, 2 errors\n");
  EXPECT_EQ(f.console.err,
            "tavlo: B.BAS is busy: another run is re-indenting it\n"
            "tavlo: C.BAS changed during the run; it is unchanged\n");
  EXPECT_EQ(f.files.files.at("D.BAS"), kDone);
  EXPECT_EQ(f.files.files.at("B.BAS"), kRaw);
  EXPECT_EQ(f.files.files.at("C.BAS"), kRaw);
  EXPECT_EQ(f.files.files.count("C.BAS.@$@"), 0u);
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

TEST(WriteModeTest, AnErrorWhileWritingLeavesTheModuleAndNoWorkFile) {
  struct Case {
    std::string name;
    std::function<void(MemoryFileSystem&)> plant;
    std::string err;
  };
  // The faults strike at different steps: writing the work file, making it, and renaming it. Where
  // a work file was made, the failure path removes it, since the module still stands in its place.
  const Case cases[] = {
      {"disk full", [](MemoryFileSystem& files) { files.diskFullAfter = 5; }, "tavlo: A.BAS: Disk full\n"},
      {"the work file cannot be made", [](MemoryFileSystem& files) { files.failOpen = {"A.BAS.@$@"}; },
       "tavlo: A.BAS: the work file A.BAS.@$@ cannot be made; it is unchanged\n"},
      {"the rename fails", [](MemoryFileSystem& files) { files.failRename = {"A.BAS"}; },
       "tavlo: A.BAS: Illegal function call\n"},
      {"the work file is a link to the module",
       [](MemoryFileSystem& files) {
         files.files["A.BAS.@$@"] = kRaw;
         files.sameFiles = {{"A.BAS", "A.BAS.@$@"}};
       },
       "tavlo: A.BAS: the work file A.BAS.@$@ cannot be made; it is unchanged\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.files.files = {{"A.BAS", kRaw}, {"Z.BAS", kDone}};
    c.plant(f.files);
    // Taken after the fault is planted, to tell a work file that was there before the run from one
    // the run made.
    const auto planted = f.files.files;
    EXPECT_EQ(f.Run({"--write", "A.BAS", "Z.BAS"}), 2);
    EXPECT_EQ(f.console.err, c.err);
    EXPECT_EQ(f.console.out, "0 of 2 modules re-indented, 1 error\n");
    EXPECT_EQ(f.files.files.at("A.BAS"), kRaw);
    if (planted.count("A.BAS.@$@") > 0) {
      EXPECT_EQ(f.files.files.at("A.BAS.@$@"), kRaw);  // not this run's: left alone
    } else {
      EXPECT_EQ(f.files.files.count("A.BAS.@$@"), 0u);
    }
  }
}

// After the walk, while the first module is read, a directory of the tree
// becomes a link out of it and a module a link to a file outside: neither
// is followed, each is named as changed, nothing outside is read or
// written, and the links stay links.
TEST(WriteModeTest, WhatTheWalkSawSwappedForALinkIsNamedAndNeverFollowed) {
  for (const char* mode : {"--write", "--check"}) {
    SCOPED_TRACE(mode);
    Fakes f;
    f.files.directories = {"t", "t/zzz", "outside"};
    f.files.files = {{"t/A.BAS", kRaw}, {"t/z.bas", kRaw}, {"t/zzz/m.bas", kRaw}, {"outside/m.bas", kRaw},
                     {"outside/o.bas", kRaw}};
    bool swapped = false;
    f.files.onRead = [&] {
      if (!swapped) {
        swapped = true;
        f.files.directories.erase("t/zzz");
        f.files.files["aside/m.bas"] = f.files.files.at("t/zzz/m.bas");
        f.files.files.erase("t/zzz/m.bas");
        f.files.links["t/zzz"] = "outside";
        f.files.files.erase("t/z.bas");
        f.files.links["t/z.bas"] = "outside/o.bas";
      }
      return false;
    };
    const bool writing = std::string(mode) == "--write";
    EXPECT_EQ(f.Run({mode, "--jobs", "1", "t"}), 2);
    EXPECT_EQ(f.console.out,
              std::string("t/A.BAS\n1 of 1 module ") + (writing ? "re-indented" : "would change") + ", 2 errors\n");
    EXPECT_EQ(f.console.err,
              "tavlo: t/z.bas changed during the run; it is unchanged\n"
              "tavlo: t/zzz/m.bas changed during the run; it is unchanged\n");
    for (const std::string& entry : f.files.log) EXPECT_EQ(entry.find("outside"), std::string::npos) << entry;
    EXPECT_EQ(f.files.files.at("outside/o.bas"), kRaw);
    EXPECT_EQ(f.files.files.at("outside/m.bas"), kRaw);
    EXPECT_EQ(f.files.links.at("t/z.bas"), "outside/o.bas");
    EXPECT_EQ(f.files.files.count("t/z.bas"), 0u);
    EXPECT_EQ(f.files.files.at("t/A.BAS"), writing ? kDone : kRaw);
  }
}

// A directory of the tree that is another directory by the time its
// module is read (the same name, not the same directory) is named too.
TEST(WriteModeTest, ADirectoryThatIsAnotherOneNowIsNamed) {
  Fakes f;
  f.files.directories = {"t", "t/sub"};
  f.files.files = {{"t/A.BAS", kRaw}, {"t/sub/B.BAS", kRaw}};
  f.files.onRead = [&] {
    f.files.inodes["t/sub"] = 999;
    return false;
  };
  EXPECT_EQ(f.Run({"--write", "--jobs", "1", "t"}), 2);
  EXPECT_EQ(f.console.err, "tavlo: t/sub/B.BAS changed during the run; it is unchanged\n");
  EXPECT_EQ(f.files.files.at("t/sub/B.BAS"), kRaw);
}

// The work file takes the module's extended attributes, its ACL among
// them, before it takes the module's name.
TEST(WriteModeTest, TheWorkFileTakesTheModulesAttributes) {
  Fakes f;
  f.files.files = {{"A.BAS", kRaw}};
  const std::vector<FileAttribute> attributes = {{"system.posix_acl_access", std::string("\2\0\0\0", 4)},
                                                 {"user.note", "kept"}};
  f.files.attributes["A.BAS"] = attributes;
  f.files.permissions["A.BAS"] = 06751;
  EXPECT_EQ(f.Run({"--write", "A.BAS"}), 0);
  EXPECT_EQ(f.files.files.at("A.BAS"), kDone);
  EXPECT_EQ(f.files.attributes.at("A.BAS"), attributes);
  EXPECT_EQ(f.files.permissions.at("A.BAS"), 06751u);
}

TEST(WriteModeTest, BackupsThatWouldMeetAreRefused) {
  // util.bas and util.bi would both keep util.BAK; the second is left alone.
  Fakes f;
  f.files.files = {{"d/util.bas", kRaw}, {"d/util.bi", kRaw}, {"d/x.bak", kRaw}};
  // The first two clash in the walk, where names are compared in upper case: both want D/UTIL.BAK,
  // so util.bi is never read. x.bak clashes with no other path and is caught only before writing,
  // after it was looked at, hence "1 of 2" with two errors.
  EXPECT_EQ(f.Run({"--write", "--backup", "d/util.bas", "d/util.bi", "d/x.bak"}), 2);
  EXPECT_EQ(f.console.out, "d/util.bas\n1 of 2 modules re-indented, 2 errors\n");
  EXPECT_EQ(f.console.err,
            "tavlo: d/util.bi: its backup would be the same file as d/util.bas's; it is unchanged\n"
            "tavlo: d/x.bak: its backup d/x.bak would be the module itself; it is unchanged\n");
  EXPECT_EQ(f.files.files.at("d/util.BAK"), kRaw);
  EXPECT_EQ(f.files.files.at("d/util.bi"), kRaw);
  EXPECT_EQ(f.files.files.at("d/x.bak"), kRaw);
}

TEST(WriteModeTest, QuietLeavesOnlyDiffsOnStandardOutput) {
  struct Case {
    Words arguments;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"--check", "--quiet", "A.BAS", "B.BAS", "nope"}, 2, ""},
      {{"--diff", "--quiet", "A.BAS", "B.BAS"}, 1, "--- A.BAS\n+++ A.BAS (re-indented)\n@@ -1,3 +1,3 @@\n-DO\r\n-x = 1\r\n-LOOP\r\n+        DO\r\n"
       "+           x = 1\r\n+        LOOP\r\n"},
      {{"--write", "--quiet", "A.BAS", "B.BAS", "nope"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    Fakes f;
    f.files.files = {{"A.BAS", "DO\r\nx = 1\r\nLOOP\r\n"}, {"B.BAS", kDone}};
    EXPECT_EQ(f.Run(c.arguments), c.status);
    EXPECT_EQ(f.console.out, c.out);
    // The cases with status 2 are those that name "nope"; --quiet does not silence errors.
    EXPECT_EQ(f.console.err, c.status == 2 ? "tavlo: nope: no such file or directory\n" : "");
  }
}

TEST(WriteModeTest, TextAfterACtrlZIsNeverLost) {
  Fakes f;
  const std::string tail = "\x1a" "PRINT \"second\"\r\n";
  f.files.files = {{"A.BAS", kRaw + tail}};
  const int status = f.Run({"--write", "A.BAS"});
  const std::string& after = f.files.files.at("A.BAS");
  EXPECT_TRUE(after.ends_with(tail)) << after;
  // Either the module was written with its tail, or it was left alone and
  // that was an error.
  EXPECT_EQ(status, after == kRaw + tail ? 2 : 0);
  EXPECT_EQ(f.files.files.size(), 1u);
}

// Modules that would change and that would not, in directories, with
// errors among them: many at once say and write what one at a time does.
TEST(WriteModeTest, ManyAtOnceIsOneAtATime) {
  auto plant = [](MemoryFileSystem& files) {
    files.directories = {"t"};
    for (int d = 0; d < 6; ++d) {
      const std::string dir = "t/d" + std::to_string(d);
      files.directories.insert(dir);
      for (int m = 0; m < 9; ++m) {
        const std::string name = dir + "/M" + std::to_string(m) + ".BAS";
        std::string text;
        // Module m of directory d has d * 9 + m + 1 lines, from 1 to 54, so the workers have
        // unequal work and may finish out of order. Each FOR closes on its own line, which keeps
        // the nesting balanced.
        for (int line = 0; line <= d * 9 + m; ++line) text += (line % 3 == 0 ? "FOR i = 1 TO 2: NEXT\r\n" : "x = 1\r\n");
        // M0, M4 and M8 of each directory are already in their final form, so unchanged modules
        // lie between changed ones.
        files.files[name] = (m % 4 == 0) ? FormatModuleText(text, FormatSettings{}) : text;
      }
      files.files[dir + "/LONG.BAS"] = std::string(40000, 'x');
    }
  };
  for (const char* mode : {"--check", "--diff", "--write"}) {
    SCOPED_TRACE(mode);
    Fakes one, many;
    plant(one.files);
    plant(many.files);
    EXPECT_EQ(one.Run({mode, "--jobs", "1", "t"}), many.Run({mode, "--jobs", "8", "t"}));
    EXPECT_EQ(one.console.out, many.console.out);
    EXPECT_EQ(one.console.err, many.console.err);
    EXPECT_EQ(one.files.files, many.files.files);
    // Guards the comparison above: without errors in the run, the order of standard error would
    // not be tested.
    EXPECT_NE(one.console.err, "");
  }
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// Configuration by module, as a project's files would give it.
class TableConfig : public ProjectConfig {
 public:
  // Fill it before the run: For is called from worker threads, which may read the map at once but
  // must not meet a change to it.
  std::map<std::string, ConfigFound> byPath;
  ConfigFound For(const std::string& path) const override {
    const auto found = byPath.find(path);
    return found == byPath.end() ? ConfigFound{} : found->second;
  }
};

TEST(WriteModeTest, EachModuleHasTheSettingsOfItsConfiguration) {
  TableConfig config;
  config.byPath["p/TWO.BAS"] = ConfigFound{{{"indent_size", "2"}, {"tavlo_first_tab", "1"}}, {}};
  config.byPath["p/BROKEN1.BAS"] = ConfigFound{{}, "/p/.editorconfig:3: not a line of an .editorconfig file"};
  // The same message for two modules, to show that it is said once for the run and not once for
  // each module.
  config.byPath["p/BROKEN2.BAS"] = config.byPath["p/BROKEN1.BAS"];
  for (const Words& extra : {Words{}, Words{"--indent", "4"}}) {
    SCOPED_TRACE(::testing::PrintToString(extra));
    Fakes f;
    f.config = &config;
    f.files.directories = {"p"};
    f.files.files = {{"p/BROKEN1.BAS", kRaw}, {"p/BROKEN2.BAS", kRaw}, {"p/PLAIN.BAS", kRaw}, {"p/TWO.BAS", kRaw}};
    Words arguments{"--write"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("p");
    EXPECT_EQ(f.Run(arguments), 0);
    const std::int16_t indent = extra.empty() ? 3 : 4;
    EXPECT_EQ(f.files.files.at("p/PLAIN.BAS"), FormatModuleText(kRaw, FormatSettings{5, indent}));
    EXPECT_EQ(f.files.files.at("p/BROKEN2.BAS"), FormatModuleText(kRaw, FormatSettings{5, indent}));
    // An option replaces just its own setting: with --indent 4 the module still has first tab 1
    // from its configuration, giving {1, 4} instead of {1, 2}.
    EXPECT_EQ(f.files.files.at("p/TWO.BAS"), FormatModuleText(kRaw, FormatSettings{1, extra.empty() ? std::int16_t{2} : indent}));
    // A broken file is named once, and is no error.
    EXPECT_EQ(f.console.err, "tavlo: /p/.editorconfig:3: not a line of an .editorconfig file; it is not used\n");
  }
  // The plain command line reads no configuration.
  Fakes plain;
  plain.config = &config;
  plain.files.files = {{"p/TWO.BAS", kRaw}};
  EXPECT_EQ(plain.Run({"p/TWO"}), 0);
  EXPECT_EQ(plain.files.files.at("p/TWO.BAS"), FormatModuleText(kRaw, FormatSettings{}));
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// A break at every poll of a run over three modules, one at a time: each
// module is as it was or re-indented (with its backup when asked), never
// half way between, and each one re-indented is named.
TEST(WriteModeTest, ABreakAtAnyPollNamesEveryModuleReplaced) {
  const std::vector<std::string> modules = {"A.BAS", "B.BAS", "C.BAS"};
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "--backup" : "no backup");
    Words arguments = {"--write", "--jobs", "1"};
    if (backup) arguments.push_back("--backup");
    arguments.insert(arguments.end(), modules.begin(), modules.end());
    auto plant = [&](Fakes& f) {
      for (const std::string& name : modules) f.files.files[name] = kRaw;
    };
    Fakes whole;
    plant(whole);
    ASSERT_EQ(whole.Run(arguments), 0);
    const int polls = whole.breakTrap.polls;
    ASSERT_GT(polls, 6);
    int replacedSome = 0, replacedNone = 0;
    for (int poll = 1; poll <= polls; ++poll) {
      SCOPED_TRACE("break at poll " + std::to_string(poll));
      Fakes f;
      plant(f);
      f.breakTrap.breakAtPoll = poll;
      EXPECT_EQ(f.Run(arguments), 130);
      std::string named;
      std::map<std::string, std::string> left;
      for (const std::string& name : modules) {
        const std::string bak = name.substr(0, name.size() - 4) + ".BAK";
        const bool replaced = f.files.files.count(name) != 0 && f.files.files.at(name) == kDone;
        if (replaced) {
          named += name + "\n";
          left[name] = kDone;
          if (backup) left[bak] = kRaw;
        } else {
          left[name] = kRaw;
        }
      }
      // Nothing but the modules, each whole, and their backups.
      EXPECT_EQ(f.files.files, left);
      EXPECT_EQ(f.console.out, named);
      ++(named.empty() ? replacedNone : replacedSome);
    }
    EXPECT_GT(replacedSome, 0);
    EXPECT_GT(replacedNone, 0);
  }
}

}  // namespace
}  // namespace tavlo
