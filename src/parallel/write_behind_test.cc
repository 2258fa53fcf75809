#include "parallel/write_behind.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_reader.h"
#include "fake_platform.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

// Nesting errors (for the alarm), line numbers, comments, labels, long and
// empty lines, and statements of many lines' worth of output.
std::string Module(std::string_view lineEnd) {
  const std::vector<std::string> lines = {
      "' Stock report",
      "DEFINT A-Z",
      "FOR i = 1 TO 10: IF a(i) > 0 THEN PRINT i: x = x + 1 ' count",
      "NEXT i: NEXT j",
      "10 20 30 PRINT \"done: ok\"",
      "Again: WHILE x > 0: x = x - 1: WEND",
      "",
      "SELECT CASE k: CASE 1: PRINT \"one\" REM first: CASE ELSE: PRINT \"other\": END SELECT",
      std::string(300, 'q') + " = 1: " + std::string(200, 'r') + " = 2 ' a long one",
      "LOOP",
      "DO: a = a + 1",
  };
  std::string module;
  for (const std::string& line : lines) module += line + std::string(lineEnd);
  return module;
}

// What the screen shows of a work file: its lines, each with a LF.
std::string Screen(const std::string& work) {
  std::string screen;
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i] == '\r' && i + 1 < work.size() && work[i + 1] == '\n') continue;
    screen += work[i];
  }
  return screen;
}

struct Outcome {
  std::string work;
  std::string screen;
  std::vector<std::pair<int, int>> tones;
  bool sound = false;
  std::size_t faultLine = 0;
};

// Formats `module` through a WriteBehind of stretches of `block` bytes; the
// guard reads `second` for itself when it is set, else the loop's lines.
Outcome FormatThrough(const std::string& module, std::size_t block, bool terminal,
                      const std::string* second = nullptr) {
  FakePlatform f;
  f.console.stdoutTerminal = terminal;
  OpenFiles files;
  files.work = f.files.CreateWork("P.@$@", FileStamp{});
  BytesInput input(module, 5);
  LineReader reader(input, nullptr);
  NoBreakTrap noBreak;
  {
    std::unique_ptr<InputFile> again;
    if (second != nullptr) again = std::make_unique<BytesInput>(*second, 3);
    WriteBehind behind(f.console, files, f.speaker, reader.lineEnds(), std::move(again), block);
    EXPECT_EQ(reader.Start(), ReadStatus::Ok);
    EXPECT_EQ(FormatLines(reader, behind.sink(), FormatSettings{}, behind.speaker(), noBreak), LoopEnd::Finished);
    behind.Finish();
    Outcome outcome;
    outcome.sound = behind.guard().Finish();
    outcome.faultLine = behind.guard().faultLine();
    files.FlushWork();
    files.work->Close();
    outcome.work = f.files.files["P.@$@"];
    outcome.screen = f.console.out;
    outcome.tones = f.speaker.tones;
    return outcome;
  }
}

TEST(WriteBehindTest, WritesWhatTheLoopMakesWhateverTheStretchSize) {
  for (const std::string_view lineEnd : {"\r\n", "\n"}) {
    const std::string module = Module(lineEnd);
    LoggingSpeaker expectedTones;
    const std::string expected = FormatModuleText(module, FormatSettings{}, expectedTones);
    ASSERT_FALSE(expectedTones.tones.empty());
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{100},
                                    std::size_t{4096}, WriteBehind::kWorkBlock}) {
      for (const bool terminal : {false, true}) {
        for (const bool readAgain : {false, true}) {
          SCOPED_TRACE("block " + std::to_string(block) + (terminal ? ", terminal" : "") +
                       (lineEnd.size() == 1 ? ", LF" : ", CR LF") + (readAgain ? ", read again" : ""));
          const Outcome outcome = FormatThrough(module, block, terminal, readAgain ? &module : nullptr);
          EXPECT_EQ(outcome.work, expected);
          EXPECT_EQ(outcome.screen, Screen(expected));
          EXPECT_EQ(outcome.tones, expectedTones.tones);
          // Lines made from one source line often come in two stretches: the
          // guard keeps its source line when a stretch is given back.
          EXPECT_TRUE(outcome.sound);
        }
      }
    }
  }
}

// The guard's own reading of the module differs from the loop's, as when
// the module is changed during the run: the guard names the first line that
// differs, and a reading that ends early is a fault too.
TEST(WriteBehindTest, AModuleThatReadsDifferentlyTheSecondTimeIsAFault) {
  const std::string module = Module("\r\n");
  std::string changed = module;
  changed[changed.find("x = x + 1")] = 'y';  // in line 3
  const std::string shorter = module.substr(0, module.find("LOOP"));  // line 10 is gone
  for (const std::size_t block : {std::size_t{1}, WriteBehind::kWorkBlock}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const Outcome edited = FormatThrough(module, block, false, &changed);
    EXPECT_FALSE(edited.sound);
    EXPECT_EQ(edited.faultLine, 3u);
    const Outcome cut = FormatThrough(module, block, false, &shorter);
    EXPECT_FALSE(cut.sound);
    EXPECT_EQ(cut.faultLine, 10u);
    // What is written is still what the loop made of its own reading.
    EXPECT_EQ(edited.work, FormatModuleText(module, FormatSettings{}));
  }
}

// What follows a Ctrl-Z goes to the work file after the last line, as it
// is, and not to the screen; a long one crosses many stretches.
TEST(WriteBehindTest, WritesWhatFollowsACtrlZButDoesNotShowIt) {
  std::string longTail = "\x1a";
  for (int i = 0; longTail.size() < 300'000; ++i) longTail += "PRINT " + std::to_string(i) + "\r\n";
  const std::string tails[] = {"\x1a", "\x1aPRINT \"second\"\r\n", std::string("\x1a\0\x1a\0", 4) + "x",
                               "\x1a\n\r\n", longTail};
  for (const std::string_view lineEnd : {"\r\n", "\n"}) {
    for (const bool noLines : {false, true}) {
      const std::string lines = noLines ? "" : Module(lineEnd);
      const std::string shown = Screen(FormatModuleText(lines, FormatSettings{}));
      for (const std::string& tail : tails) {
        const std::string module = lines + tail;
        const std::string expected = FormatModuleText(module, FormatSettings{});
        // The lines as they are without the tail, then the tail unless it
        // is padding.
        EXPECT_EQ(expected, FormatModuleText(lines, FormatSettings{}) + (tail == "\x1a" ? "" : tail));
        for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, WriteBehind::kWorkBlock}) {
          if (block < 4096 && tail.size() > 1000) continue;  // a stretch a byte: slow, and said by the short ones
          for (const bool terminal : {false, true}) {
            for (const bool readAgain : {false, true}) {
              SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " bytes, block " + std::to_string(block) +
                           (terminal ? ", terminal" : "") + (lineEnd.size() == 1 ? ", LF" : ", CR LF") +
                           (readAgain ? ", read again" : "") + (noLines ? ", no lines" : ""));
              const Outcome outcome = FormatThrough(module, block, terminal, readAgain ? &module : nullptr);
              EXPECT_EQ(outcome.work, expected);
              EXPECT_EQ(outcome.screen, shown);
              EXPECT_TRUE(outcome.sound);
              EXPECT_EQ(outcome.faultLine, 0u);
            }
          }
        }
      }
    }
  }
}

// The guard's own reading of what follows the Ctrl-Z must be what was
// written: otherwise that is a fault at the line after the last.
TEST(WriteBehindTest, WhatFollowsACtrlZIsCheckedAgainstTheSecondReading) {
  const std::string lines = Module("\r\n");
  const std::size_t lineCount = 11;
  const std::string module = lines + "\x1a tail \r\n";
  const std::string seconds[] = {lines + "\x1a tail \r\n.", lines + "\x1a tail \r", lines + "\x1a",
                                 lines + std::string("\x1a\0", 2), lines};
  for (const std::string& second : seconds) {
    for (const std::size_t block : {std::size_t{1}, WriteBehind::kWorkBlock}) {
      SCOPED_TRACE(testing::PrintToString(second.substr(lines.size())) + ", block " + std::to_string(block));
      const Outcome outcome = FormatThrough(module, block, false, &second);
      EXPECT_FALSE(outcome.sound);
      EXPECT_EQ(outcome.faultLine, lineCount + 1);
      EXPECT_EQ(outcome.work, FormatModuleText(module, FormatSettings{}));
    }
  }
  // A second reading with lines left where the first had its tail.
  const std::string more = lines + "x = 1\r\n\x1a tail \r\n";
  const Outcome outcome = FormatThrough(module, 64, false, &more);
  EXPECT_FALSE(outcome.sound);
  EXPECT_EQ(outcome.faultLine, lineCount + 1);
}

TEST(WriteBehindTest, AWriteErrorEndsTheOutputAndReachesTheLoop) {
  const std::string module = Module("\r\n");
  const std::string expected = FormatModuleText(module, FormatSettings{});
  for (const std::size_t limit : {std::size_t{0}, std::size_t{40}, std::size_t{300}, expected.size() / 2}) {
    SCOPED_TRACE("disk full after " + std::to_string(limit));
    FakePlatform f;
    f.files.diskFullAfter = limit;
    OpenFiles files;
    files.work = f.files.CreateWork("P.@$@", FileStamp{});
    BytesInput input(module);
    LineReader reader(input, nullptr);
    NoBreakTrap noBreak;
    bool diskFull = false;
    {
      WriteBehind behind(f.console, files, f.speaker, reader.lineEnds(), nullptr, 64);
      try {
        ASSERT_EQ(reader.Start(), ReadStatus::Ok);
        FormatLines(reader, behind.sink(), FormatSettings{}, behind.speaker(), noBreak);
        behind.Finish();
      } catch (const RuntimeError& error) {
        diskFull = error.kind() == ErrorKind::DiskFull;
      }
    }
    EXPECT_TRUE(diskFull);
    // The work file holds what fitted, in order; the screen shows at least
    // the lines that reached it, and nothing that the loop did not make.
    const std::string& work = f.files.files["P.@$@"];
    EXPECT_EQ(work, expected.substr(0, limit));
    EXPECT_EQ(Screen(expected).compare(0, f.console.out.size(), f.console.out), 0);
    EXPECT_GE(f.console.out.size(), Screen(work).size());
    EXPECT_LT(f.console.out.size(), Screen(expected).size());
  }
}

// The modes of the guard and their transitions: where a run starts for
// each writer, that leaving the checks to the caller ends every one of them
// in ByCaller, and what each mode does with the lines and source lines.
TEST(GuardModeTest, StartsAndTransitions) {
  const struct {
    bool loopThread;
    bool secondReading;
    GuardMode start;
    bool writerChecks;
    bool recordsSourceBytes;
  } cases[] = {
      {true, false, GuardMode::AsRecorded, false, false},
      {true, true, GuardMode::AsRecorded, false, false},
      {false, true, GuardMode::WriterReadsAgain, true, false},
      {false, false, GuardMode::WriterFromRecords, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.loopThread ? "loop thread" : "own thread") +
                 (c.secondReading ? ", second reading" : ""));
    const GuardMode start = GuardModeAtStart(c.loopThread, c.secondReading);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(WriterChecks(start), c.writerChecks);
    EXPECT_EQ(RecordsSourceBytes(start), c.recordsSourceBytes);
    const GuardMode left = GuardModeLeftToCaller(start);
    EXPECT_EQ(left, GuardMode::ByCaller);
    EXPECT_FALSE(WriterChecks(left));
    EXPECT_FALSE(RecordsSourceBytes(left));
    EXPECT_EQ(GuardModeLeftToCaller(left), GuardMode::ByCaller);
  }
}

// Each writer in each mode writes the same bytes; only the mode that reads
// the module again sees that its second reading differs, and a run whose
// checks are left to the caller checks nothing.
TEST(WriteBehindTest, EachGuardModeChecksWhereItSays) {
  const std::string module = Module("\r\n");
  std::string changed = module;
  changed[changed.find("Stock")] = 'X';
  const std::string expected = FormatModuleText(module, FormatSettings{});
  const struct {
    WriteBehind::Writer writer;
    bool secondReading;
    bool leaveToCaller;
    GuardMode mode;
    bool fault;
  } cases[] = {
      {WriteBehind::Writer::LoopThread, true, false, GuardMode::AsRecorded, false},
      {WriteBehind::Writer::OwnThread, true, false, GuardMode::WriterReadsAgain, true},
      {WriteBehind::Writer::OwnThread, false, false, GuardMode::WriterFromRecords, false},
      {WriteBehind::Writer::OwnThread, true, true, GuardMode::ByCaller, false},
      {WriteBehind::Writer::LoopThread, false, true, GuardMode::ByCaller, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    FakePlatform f;
    OpenFiles files;
    files.work = f.files.CreateWork("P.@$@", FileStamp{});
    BytesInput input(module, 5);
    LineReader reader(input, nullptr);
    NoBreakTrap noBreak;
    {
      std::unique_ptr<InputFile> again;
      if (c.secondReading) again = std::make_unique<BytesInput>(changed, 3);
      WriteBehind behind(f.console, files, f.speaker, reader.lineEnds(), std::move(again), 64, c.writer);
      if (c.leaveToCaller) behind.LeaveGuardToCaller();
      EXPECT_EQ(behind.guardMode(), c.mode);
      ASSERT_EQ(reader.Start(), ReadStatus::Ok);
      EXPECT_EQ(FormatLines(reader, behind.sink(), FormatSettings{}, behind.speaker(), noBreak), LoopEnd::Finished);
      behind.Finish();
      if (!c.leaveToCaller) {
        EXPECT_EQ(behind.guard().Finish() ? 0u : behind.guard().faultLine(), c.fault ? 1u : 0u);
      }
    }
    files.FlushWork();
    EXPECT_EQ(f.files.files["P.@$@"], expected);
  }
}

// The line ends are read through the reference given, when each line is
// written: what the reader decides after the WriteBehind is made (before
// its first line) counts, and the LineEnds must live as long as it does.
TEST(WriteBehindTest, TheLineEndsAreThoseOfTheReferenceWhenALineIsWritten) {
  for (const LineEnds decided : {LineEnds::Lf, LineEnds::CrLf}) {
    SCOPED_TRACE(decided == LineEnds::Lf ? "LF" : "CR LF");
    FakePlatform f;
    OpenFiles files;
    files.work = f.files.CreateWork("P.@$@", FileStamp{});
    LineEnds lineEnds = decided == LineEnds::Lf ? LineEnds::CrLf : LineEnds::Lf;
    {
      WriteBehind behind(f.console, files, f.speaker, lineEnds, nullptr, 64);
      behind.LeaveGuardToCaller();
      lineEnds = decided;
      behind.sink().WriteLine("a");
      behind.sink().WriteLine("b");
      behind.Finish();
    }
    files.FlushWork();
    EXPECT_EQ(f.files.files["P.@$@"], decided == LineEnds::Lf ? "a\nb\n" : "a\r\nb\r\n");
  }
}

}  // namespace
}  // namespace tavlo
