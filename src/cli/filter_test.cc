/*
 * Runs the whole program on fakes with "-" as the file name and checks what reaches standard
 * output, standard error, the speaker and the file log. Expected output comes from
 * FormatModuleText, so these tests hold the filter to the formatter's own result and do not spell
 * out the layout.
 */
#include "cli/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_reader.h"
#include "cli/report.h"
#include "cli/run.h"
#include "fake_platform.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;
using Tones = std::vector<std::pair<int, int>>;

using Fakes = FakePlatform;

TEST(FilterTest, WritesExactlyTheWorkFileBytes) {
  struct Case {
    Words arguments;
    std::string in;
    FormatSettings settings;
  };
  // The fourth case is a single argument that is split at its commas, with &h1 read as hexadecimal
  // 1, and its module has a tail after a Ctrl-Z; the last case is an empty module.
  const Case cases[] = {
      {{"-"}, "FOR i = 1 TO 3: PRINT i: NEXT ' loop\r\n10 20 PRINT\r\n", {5, 3}},
      {{"-"}, "IF a THEN\n  x = 1\r\nEND IF\n", {5, 3}},
      {{"-", "4", "2"}, "DO\r\nx = 1\r\nLOOP", {4, 2}},
      {{"-,1,&h1"}, "SUB a\r\nEND SUB\r\n\x1a tail", {1, 1}},
      {{"-"}, "", {5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Fakes f;
    f.files.stdinText = c.in;
    EXPECT_EQ(f.Run(c.arguments), 0);
    EXPECT_EQ(f.console.out, FormatModuleText(c.in, c.settings));
    EXPECT_EQ(f.console.err, "");
    // Opening standard input is the one file operation allowed: no work file, no backup and no
    // rename.
    EXPECT_EQ(f.files.log, Words{"open-stdin"});
    EXPECT_EQ(f.console.clearScreens, 0);
    EXPECT_TRUE(f.breakTrap.armed);
    EXPECT_EQ(f.speaker.silences, 1);
  }
}

// UTF-16 text on standard input gives nothing on standard output, a line
// on standard error and status 2; a UTF-8 byte order mark goes out first,
// before the first line laid out without it.
TEST(FilterTest, ByteOrderMarks) {
  const std::string nul(1, '\0');
  // The inputs are "DO" with its line end in little-endian order, a big-endian mark alone, and a
  // big-endian "x" line. The first literal is split before "D" because a hex escape would take
  // that letter as another digit.
  for (const std::string& in : {"\xFF\xFE" "D" + nul + "O" + nul + "\r" + nul + "\n" + nul, std::string("\xFE\xFF"),
                                "\xFE\xFF" + nul + "x" + nul + "\n"}) {
    SCOPED_TRACE(testing::PrintToString(in));
    Fakes f;
    f.files.stdinText = in;
    // A chunk size of 1 makes the two bytes of the mark arrive in separate reads.
    f.files.chunkSize = 1;
    EXPECT_EQ(f.Run({"-"}), 2);
    EXPECT_EQ(f.console.out, "");
    EXPECT_EQ(f.console.err, "tavlo: - is UTF-16 text: save it as UTF-8 or as 8-bit text\n");
    EXPECT_TRUE(f.speaker.tones.empty());
  }
  const std::string mark(kUtf8Mark);
  for (const std::string& in : {mark + "SUB a\r\nEND SUB\r\n", mark + "  sub main\nprint 1 : x = 2\nend sub\n", mark}) {
    SCOPED_TRACE(testing::PrintToString(in));
    Fakes f;
    f.files.stdinText = in;
    EXPECT_EQ(f.Run({"-"}), 0);
    EXPECT_EQ(f.console.out, mark + FormatModuleText(in.substr(mark.size()), FormatSettings{}));
    EXPECT_EQ(f.console.err, "");
    EXPECT_TRUE(f.speaker.tones.empty());
  }
}

TEST(FilterTest, SoundsTheAlarmOnANestingError) {
  Fakes f;
  // A NEXT with no FOR is one nesting error: it queues two tones, but the status stays 0.
  f.files.stdinText = "NEXT\r\nx = 1\r\n";
  EXPECT_EQ(f.Run({"-"}), 0);
  EXPECT_EQ(f.speaker.tones, (Tones{{555, 5}, {333, 9}}));
}

TEST(FilterTest, ReportGoesToStandardErrorAndNothingToTheModule) {
  Fakes f;
  f.console.stdinTerminal = f.console.stdoutTerminal = true;
  // The first line is sound, yet it must not appear either: the error is thrown while the output
  // is still held in memory.
  f.files.stdinText = "x = 1\r\n" + std::string(32768, 'y') + "\r\n";
  EXPECT_EQ(f.Run({"-"}), 2);
  EXPECT_EQ(f.console.out, "");
  EXPECT_EQ(f.console.err, ReportText(RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::LineTooLong)));
  EXPECT_EQ(f.console.waitsForKey, 0);  // standard input holds the module, not a key

  Fakes bad;
  // 40000 is above 32767, the most a 16-bit setting holds, so the run fails on its arguments
  // before standard input is opened and the log stays empty.
  EXPECT_EQ(bad.Run({"-", "40000"}), 2);
  EXPECT_EQ(bad.console.err, "\nOverflow in line 0 of module TAVLO    at address 0001:0203\n");
  EXPECT_TRUE(bad.files.log.empty());
}

TEST(FilterTest, ABreakWritesNothing) {
  Fakes f;
  f.files.stdinText = "x = 1\r\ny = 2\r\n";
  // The break is seen at the second poll, not at the first, so the run is already under way when
  // it stops.
  f.breakTrap.breakAtPoll = 2;
  EXPECT_EQ(f.Run({"-"}), 130);
  EXPECT_EQ(f.console.out, "");
}

}  // namespace
}  // namespace tavlo
