#include "cli/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "engine/format_module.h"
#include "engine/line_reader.h"
#include "fake_platform.h"

namespace tavlo {
namespace {

using Log = std::vector<std::string>;

using Fakes = FakePlatform;

// One line holds a whole loop, so formatting must change the text; with a source that came out
// alike, P.BAS and P.BAK could not be told apart.
const std::string kSource = "FOR i = 1 TO 3: PRINT i: NEXT ' loop\r\nx = 1\r\n";
// The expected text comes from the formatter itself, so these tests cover the handling of files
// and not the layout rules.
const std::string kFormatted = FormatModuleText(kSource, FormatSettings{});

TEST(RunTest, NormalRunWritesReplacesAndEchoes) {
  Fakes f;
  f.files.files = {{"P.BAS", kSource}, {"P.BAK", "old"}};
  EXPECT_EQ(f.Run({"p"}), 0);
  EXPECT_EQ(f.files.files, (std::map<std::string, std::string>{{"P.BAS", kFormatted}, {"P.BAK", kSource}}));
  EXPECT_EQ(f.files.log, (Log{"open-read P.BAS", "open-write P.@$@", "sync P.@$@", "close P.@$@", "remove P.BAK",
                              "link P.BAS P.BAK", "replace P.@$@ P.BAS", "sync-dir ."}));
  EXPECT_EQ(f.console.out,
            "\n        FOR i = 1 TO 3\n           PRINT i\n        NEXT    ' loop\n        x = 1\n");
  EXPECT_TRUE(f.breakTrap.armed);
  EXPECT_EQ(f.speaker.silences, 1);
}

// The backup is the module's second name until the work file is renamed
// over the module; where the file system makes no hard links, the module is
// renamed to its backup first; a second name a stopped run left is kept
// as it is. Every way the files end the same.
TEST(RunTest, TheBackupIsALinkWhereTheFileSystemMakesThem) {
  struct Case {
    std::string name;
    bool noHardLinks;
    bool linkedAlready;  // a run stopped between the link and the rename
    Log renames;
  };
  const Case cases[] = {
      {"hard links", false, false, {"remove P.BAK", "link P.BAS P.BAK", "replace P.@$@ P.BAS", "sync-dir ."}},
      {"no hard links",
       true,
       false,
       {"remove P.BAK", "link P.BAS P.BAK", "rename P.BAS P.BAK", "rename P.@$@ P.BAS", "sync-dir ."}},
      {"the backup's name on the module already", false, true, {"replace P.@$@ P.BAS", "sync-dir ."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.files.files = {{"P.BAS", kSource}, {"P.BAK", c.linkedAlready ? kSource : "old"}};
    f.files.noHardLinks = c.noHardLinks;
    const std::uint64_t module = f.files.InodeOf("P.BAS");
    if (c.linkedAlready) f.files.inodes["P.BAK"] = module;
    EXPECT_EQ(f.Run({"p"}), 0);
    EXPECT_EQ(f.files.files, (std::map<std::string, std::string>{{"P.BAS", kFormatted}, {"P.BAK", kSource}}));
    EXPECT_EQ(f.files.InodeOf("P.BAK"), module);
    EXPECT_NE(f.files.InodeOf("P.BAS"), module);
    const Log tail(f.files.log.end() - static_cast<std::ptrdiff_t>(c.renames.size()), f.files.log.end());
    EXPECT_EQ(tail, c.renames);
  }
}

TEST(RunTest, UsageClearsTheScreenAndTouchesNothing) {
  Fakes f;
  EXPECT_EQ(f.Run({}), 0);
  EXPECT_EQ(f.console.clearScreens, 1);
  EXPECT_EQ(f.console.out, UsageText());
  EXPECT_TRUE(f.files.log.empty());
  // The usage text returns before the formatting run starts, so no break trap is set.
  EXPECT_FALSE(f.breakTrap.armed);
}

TEST(RunTest, OpenFailures) {
  Fakes missing;
  EXPECT_EQ(missing.Run({"p"}), 2);
  EXPECT_EQ(missing.console.out, "\nError while opening files\n");
  EXPECT_EQ(missing.files.log, Log{"open-read P.BAS"});

  // Here the module opens but the work file does not; the message is the same and the module keeps
  // its text.
  Fakes noWork;
  noWork.files.files = {{"P.BAS", kSource}};
  noWork.files.failOpen = {"P.@$@"};
  EXPECT_EQ(noWork.Run({"p"}), 2);
  EXPECT_EQ(noWork.console.out, "\nError while opening files\n");
  EXPECT_EQ(noWork.files.files, (std::map<std::string, std::string>{{"P.BAS", kSource}}));
}

TEST(RunTest, ABusyModuleIsAnOpenFailureThatTouchesNoOtherFile) {
  Fakes f;
  f.files.files = {{"P.BAS", kSource}, {"P.@$@", "another run's work"}, {"P.BAK", "old"}};
  f.files.busy = {"P.BAS"};
  EXPECT_EQ(f.Run({"p"}), 2);
  EXPECT_EQ(f.console.out, "\nError while opening files\n");
  EXPECT_EQ(f.console.err, "tavlo: P.BAS is busy: another run is re-indenting it\n");
  // The run must stop at the module itself: opening the work file would destroy what the other run
  // has written there.
  EXPECT_EQ(f.files.log, Log{"open-read P.BAS"});
  EXPECT_EQ(f.files.files.at("P.@$@"), "another run's work");
}

// UTF-16 text is an open failure, said on standard error, that makes no
// work file and no backup and renames nothing; a UTF-8 byte order mark is
// kept in front of the first line, which is laid out without it.
TEST(RunTest, ByteOrderMarksInPlace) {
  const std::string nul(1, '\0');
  std::string utf16le = "\xFF\xFE";
  for (const char c : kSource) utf16le += std::string(1, c) + nul;
  std::string utf16be = "\xFE\xFF";
  for (const char c : kSource) utf16be += nul + std::string(1, c);
  for (const std::string& module : {utf16le, utf16be, std::string("\xFF\xFE")}) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::PrintToString(module.substr(0, 4)) + " chunk " + std::to_string(chunk));
      Fakes f;
      f.files.files = {{"P.BAS", module}, {"P.BAK", "old"}};
      f.files.chunkSize = chunk;
      EXPECT_EQ(f.Run({"p"}), 2);
      EXPECT_EQ(f.console.out, "\nError while opening files\n");
      EXPECT_EQ(f.console.err, "tavlo: P.BAS is UTF-16 text: save it as UTF-8 or as 8-bit text\n");
      EXPECT_EQ(f.files.log, Log{"open-read P.BAS"});
      EXPECT_EQ(f.files.files, (std::map<std::string, std::string>{{"P.BAS", module}, {"P.BAK", "old"}}));
    }
  }
  const std::string mark(kUtf8Mark);
  const std::string marked = mark + "  sub main\r\nprint 1 : x = 2\r\nend sub\r\n";
  Fakes f;
  f.files.files = {{"P.BAS", marked}};
  EXPECT_EQ(f.Run({"p"}), 0);
  const std::string want = mark + FormatModuleText(marked.substr(mark.size()), FormatSettings{});
  EXPECT_EQ(f.files.files, (std::map<std::string, std::string>{{"P.BAS", want}, {"P.BAK", marked}}));
  EXPECT_EQ(f.console.err, "");
  // The screen echoes the lines as the work file holds them, the mark too.
  std::string screen = "\n" + want;
  std::erase(screen, '\r');
  EXPECT_EQ(f.console.out, screen);
}

TEST(RunTest, NothingIsRenamedWhenAFileChangedDuringTheRun) {
  struct Case {
    std::string name;
    std::function<void(MemoryFileSystem&)> change;
    std::string message;
    std::map<std::string, std::string> after;
  };
  const Case cases[] = {
      {"the module saved by a rename", [](MemoryFileSystem& fs) { fs.inodes.erase("P.BAS"); },
       "P.BAS changed during the run; it is unchanged", {{"P.BAS", kSource}}},
      {"the module written over", [](MemoryFileSystem& fs) { fs.versions["P.BAS"] = 2; },
       "P.BAS changed during the run; it is unchanged", {{"P.BAS", kSource}}},
      {"the module grown", [](MemoryFileSystem& fs) { fs.files["P.BAS"] += "y = 2\r\n"; },
       "P.BAS changed during the run; it is unchanged", {{"P.BAS", kSource + "y = 2\r\n"}}},
      {"the work file replaced", [](MemoryFileSystem& fs) { fs.inodes.erase("P.@$@"); },
       "P.@$@ changed during the run; P.BAS is unchanged", {{"P.BAS", kSource}, {"P.@$@", kFormatted}}},
      {"the work file written to", [](MemoryFileSystem& fs) { fs.files["P.@$@"] += "x"; },
       "P.@$@ changed during the run; P.BAS is unchanged", {{"P.BAS", kSource}, {"P.@$@", "x" + kFormatted}}},
  };
  // The changes strike in the middle of the run, and the check before the renames has to notice
  // them. The work file may stay behind, but the module keeps whatever text it has at that moment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.files.files = {{"P.BAS", kSource}};
    f.files.readAgain = false;
    // The change comes once the work file is there, while the module is read.
    bool changed = false;
    f.files.onRead = [&] {
      // The hook runs on more than one read, so the flag limits the change to one; without it the
      // grown module would gain another line each time. Waiting for the work file matters too, as
      // two of the cases alter that file. It is still empty then, which is why the added "x" ends
      // up ahead of the formatted text.
      if (!changed && f.files.files.count("P.@$@") != 0) {
        c.change(f.files);
        changed = true;
      }
      return false;
    };
    EXPECT_EQ(f.Run({"p"}), 2);
    EXPECT_EQ(f.files.files, c.after);
    // Takes the last line of the screen: the search starts before the final line end, so for
    // "a\nb\n" it starts at 2, finds the line end at 1 and leaves "b\n". With a single line rfind
    // gives npos, and adding 1 wraps to 0, the whole text.
    EXPECT_EQ(f.console.out.substr(f.console.out.rfind('\n', f.console.out.size() - 2) + 1), c.message + "\n");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // entry is a rename.
    for (const std::string& done : f.files.log) EXPECT_NE(done.rfind("rename", 0), 0u) << done;
  }
}

TEST(RunTest, TheWorkFileHasTheModulesPermissions) {
  Fakes f;
  f.files.files = {{"P.BAS", kSource}};
  f.files.permissions["P.BAS"] = 0600;
  EXPECT_EQ(f.Run({"p"}), 0);
  // By now P.BAS is the renamed work file, so this reads the permissions the work file was given.
  EXPECT_EQ(f.files.permissions.at("P.BAS"), 0600u);
}

// A module that is a link is written through: the file it leads to is
// replaced beside its own name, with its own work file and backup, and the
// link stays a link, never a copy.
TEST(RunTest, AModuleThatIsALinkIsWrittenThrough) {
  Fakes f;
  f.files.files = {{"real/Q.bas", kSource}};
  f.files.links = {{"P.BAS", "real/Q.bas"}};
  EXPECT_EQ(f.Run({"P"}), 0);
  EXPECT_EQ(f.files.files, (std::map<std::string, std::string>{{"real/Q.bas", FormatModuleText(kSource, {})},
                                                                {"real/Q.BAK", kSource}}));
  EXPECT_EQ(f.files.links, (std::map<std::string, std::string>{{"P.BAS", "real/Q.bas"}}));
  EXPECT_EQ(std::count(f.files.log.begin(), f.files.log.end(), "replace real/Q.@$@ real/Q.bas"), 1);
}

TEST(RunTest, OutputThatFailsIsAnErrorOnlyInTheOptionForms) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // The plain form returns its own status before the output is closed and examined; the option
  // forms replace theirs with 2.
  const Case cases[] = {{{"--version"}, 2}, {{"-"}, 2}, {{"--check", "P.BAS"}, 2}, {{"p"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Fakes f;
    f.files.files = {{"P.BAS", kSource}};
    f.files.stdinText = kSource;
    f.console.outputFailure = "No space left on device";
    EXPECT_EQ(f.Run(c.arguments), c.status);
    if (c.status == 2) {
      EXPECT_EQ(f.console.err, "tavlo: cannot write standard output: No space left on device\n");
    } else {
      EXPECT_EQ(f.console.err, "");
    }
  }
}

TEST(RunTest, ReportAtATerminalWaitsForAKeyAfterClosingTheFiles) {
  Fakes f;
  f.console.stdinTerminal = f.console.stdoutTerminal = true;
  f.files.files = {{"P.BAS", kSource}};
  // The disk takes ten bytes, so the write fails partway and the work file keeps exactly that
  // prefix, as checked below.
  f.files.diskFullAfter = 10;
  EXPECT_EQ(f.Run({"p"}), 2);
  EXPECT_TRUE(f.console.out.ends_with(
      "\nDisk full in line 0 of module TAVLO    at address 0001:0401\n\nHit any key to return to system\n"))
      << f.console.out;
  EXPECT_EQ(f.console.waitsForKey, 1);
  EXPECT_EQ(f.files.log.back(), "close P.@$@");
  EXPECT_EQ(f.files.files["P.BAS"], kSource);
  EXPECT_EQ(f.files.files["P.@$@"], kFormatted.substr(0, 10));

  Fakes piped;
  piped.console.stdinTerminal = true;  // standard output is not a terminal: no prompt
  // There is no P.BAS here, yet the report is an overflow and not a failure to open: the setting
  // is checked before the module is opened.
  EXPECT_EQ(piped.Run({"p", "40000"}), 2);
  EXPECT_EQ(piped.console.out, "\nOverflow in line 0 of module TAVLO    at address 0001:0203\n");
  EXPECT_EQ(piped.console.waitsForKey, 0);
}

TEST(RunTest, RenameFailures) {
  Fakes readOnly;
  readOnly.files.files = {{"P.BAS", kSource}, {"P.BAK", "old"}};
  readOnly.files.readOnly = {"P.BAK"};
  EXPECT_EQ(readOnly.Run({"p"}), 2);
  EXPECT_TRUE(readOnly.console.out.ends_with("\nFile already exists in line 0 of module TAVLO    at address 0001:0501\n"));
  EXPECT_EQ(readOnly.files.files,
            (std::map<std::string, std::string>{{"P.BAS", kSource}, {"P.BAK", "old"}, {"P.@$@", kFormatted}}));

  // The second rename fails at a point of its own.
  Fakes taken;
  taken.files.files = {{"P.BAS", kSource}};
  taken.files.failRename = {"P.@$@"};
  EXPECT_EQ(taken.Run({"p"}), 2);
  EXPECT_TRUE(taken.console.out.ends_with("\nIllegal function call in line 0 of module TAVLO    at address 0001:0502\n"))
      << taken.console.out;
  // The module was linked as its backup first, so its name is kept.
  EXPECT_EQ(taken.files.files,
            (std::map<std::string, std::string>{{"P.BAS", kSource}, {"P.BAK", kSource}, {"P.@$@", kFormatted}}));
}

// A break at any poll of the run: the run ends with 130, the module is kept
// whole as P.BAS or P.BAK, and the work file holds whole lines only.
TEST(RunTest, BreakAtEveryStep) {
  Fakes probe;
  probe.files.files = {{"P.BAS", kSource}};
  ASSERT_EQ(probe.Run({"p"}), 0);
  const int polls = probe.breakTrap.polls;
  ASSERT_GT(polls, 10);
  for (int n = 1; n <= polls; ++n) {
    SCOPED_TRACE(n);
    Fakes f;
    f.files.files = {{"P.BAS", kSource}};
    f.breakTrap.breakAtPoll = n;
    EXPECT_EQ(f.Run({"p"}), 130);
    auto& files = f.files.files;
    // The module's name is never left without it: a break comes before
    // the link or after the rename that follows it.
    EXPECT_TRUE(files.count("P.BAS") > 0 && (files["P.BAS"] == kSource || files["P.BAK"] == kSource));
    if (files.count("P.@$@") > 0) {
      const std::string& work = files["P.@$@"];
      EXPECT_EQ(kFormatted.compare(0, work.size(), work), 0);
      EXPECT_TRUE(work.empty() || work.ends_with("\r\n"));
    }
    // Nothing happens to the files after the break.
    for (std::size_t i = 0; i < f.files.log.size(); ++i) {
      if (f.files.log[i].starts_with("rename P.@$@")) {
        ADD_FAILURE() << "the work file took the module's place";
      }
    }
    EXPECT_EQ(f.speaker.silences, 1);
  }
}

TEST(RunTest, BreakWhileWaitingForInput) {
  Fakes f;
  f.files.files = {{"P.BAS", kSource}};
  int reads = 0;
  f.files.onRead = [&] {
    // The break comes from inside the third read instead of at a poll, so the run must notice it
    // while it is still taking input.
    if (++reads == 3) {
      f.breakTrap.Fire();
      return true;
    }
    return false;
  };
  EXPECT_EQ(f.Run({"p"}), 130);
  EXPECT_EQ(f.files.files["P.BAS"], kSource);
  EXPECT_EQ(f.files.files.count("P.BAK"), 0u);
}

}  // namespace
}  // namespace tavlo
