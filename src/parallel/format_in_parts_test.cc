#include "parallel/format_in_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_reader.h"
#include "fake_platform.h"
#include "module_generator.h"
#include "random.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

using testing_support::Endings;
using testing_support::GenerateModule;
using testing_support::ModuleEnd;

// What a run left behind: the work file, the screen, the tones, how it
// ended, the guard's verdict and the error that ended it, if one did.
struct Outcome {
  std::string work;
  std::string screen;
  std::vector<std::pair<int, int>> tones;
  LoopEnd end = LoopEnd::Finished;
  std::size_t faultLine = 0;
  std::optional<ErrorKind> error;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "work " << o.work.size() << " bytes, screen " << o.screen.size() << " bytes, " << o.tones.size()
             << " tones, end " << (o.end == LoopEnd::Finished ? "finished" : "break") << ", fault line "
             << o.faultLine << ", error " << (o.error ? static_cast<int>(*o.error) : -1);
}

// Runs `format` with a WriteBehind of small blocks and collects the outcome.
template <typename Format>
Outcome Collect(const LineEnds& lineEnds, Format&& format) {
  FakePlatform f;
  OpenFiles files;
  files.work = f.files.CreateWork("P.@$@", FileStamp{});
  Outcome outcome;
  {
    WriteBehind behind(f.console, files, f.speaker, lineEnds, nullptr, 64);
    std::exception_ptr loopError;
    try {
      format(behind, outcome);
    } catch (...) {
      loopError = std::current_exception();
    }
    try {
      behind.Finish();
      if (loopError) std::rethrow_exception(loopError);
      if (outcome.end == LoopEnd::Finished && outcome.faultLine == 0 && !behind.guard().Finish()) {
        outcome.faultLine = behind.guard().faultLine();
      }
    } catch (const RuntimeError& error) {
      outcome.error = error.kind();
    }
  }
  files.FlushWork();
  outcome.work = f.files.files["P.@$@"];
  outcome.screen = f.console.out;
  outcome.tones = f.speaker.tones;
  return outcome;
}

// The module formatted from its first line to its last by one loop.
Outcome OneLoop(const std::string& module, const FormatSettings& settings) {
  BytesInput input(module, 7);
  LineReader reader(input, nullptr);
  return Collect(reader.lineEnds(), [&](WriteBehind& behind, Outcome& outcome) {
    NoBreakTrap noBreak;
    reader.Start();
    outcome.end = FormatLines(reader, behind.sink(), settings, behind.speaker(), noBreak);
  });
}

// The module formatted in parts.
Outcome InParts(const FileAtOffsets& module, LineEnds lineEnds, const FormatSettings& settings,
                const PartsPlan& plan, const BreakTrap& breakTrap) {
  return Collect(lineEnds, [&](WriteBehind& behind, Outcome& outcome) {
    behind.LeaveGuardToCaller();
    const GuardedEnd end = FormatInParts(module, lineEnds, behind, settings, breakTrap, plan);
    outcome.end = end.end;
    outcome.faultLine = end.faultLine;
  });
}

Outcome InParts(const std::string& module, const FormatSettings& settings, const PartsPlan& plan) {
  const BytesAtOffsets file(module);
  const std::optional<LineEnds> lineEnds = FirstLineEnds(file, module.size());
  EXPECT_TRUE(lineEnds.has_value());
  NoBreakTrap noBreak;
  return InParts(file, lineEnds.value_or(LineEnds::CrLf), settings, plan, noBreak);
}

using testing_support::Random;

PartsPlan SmallParts(Random& random) {
  PartsPlan plan;
  plan.partSize = 2 + random.Below(300);
  plan.workers = random.Below(5);  // none: no thread to be had
  plan.inFlight = 1 + random.Below(6);
  plan.outputCap = random.Below(4) == 0 ? random.Below(400) : 1 << 20;
  return plan;
}

std::string Describe(const PartsPlan& plan, const FormatSettings& settings) {
  return "parts of " + std::to_string(plan.partSize) + " bytes, " + std::to_string(plan.workers) + " workers, " +
         std::to_string(plan.inFlight) + " in flight, cap " + std::to_string(plan.outputCap) + ", settings " +
         std::to_string(settings.firstTab) + " " + std::to_string(settings.indent);
}

// Generated modules of every construct and every kind of line end, cut
// into parts of every size: the parts give what one loop gives, to the
// byte, and the guard finds nothing wrong.
TEST(FormatInPartsTest, GivesWhatOneLoopGives) {
  Random random(99);
  int runs = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const FormatSettings settings{static_cast<std::int16_t>(random.Below(9)),
                                  static_cast<std::int16_t>(random.Below(5))};
    const ModuleEnd end = seed % 3 == 0 ? ModuleEnd::Closed : seed % 3 == 1 ? ModuleEnd::OpenLastAlone
                                                                            : ModuleEnd::OpenLastOfMany;
    const std::string module = GenerateModule(seed, settings, 20 + random.Below(200), end, Endings::Any).source;
    if (!FirstLineEnds(BytesAtOffsets(module), module.size())) continue;  // no line end before the module's end
    const PartsPlan plan = SmallParts(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + Describe(plan, settings));
    const Outcome want = OneLoop(module, settings);
    ASSERT_EQ(want.faultLine, 0u);
    EXPECT_EQ(InParts(module, settings, plan), want);
    ++runs;
  }
  EXPECT_GT(runs, 200);
}

// Generated modules of mixed line ends (LF, CR LF, lone CRs and LFs inside
// lines and at the end), in parts and through the writing thread: the parts
// give what one loop gives, and the work file run again gives itself.
TEST(FormatInPartsTest, MixedLineEndsGiveWhatOneLoopGivesAndAreStable) {
  Random random(41);
  int runs = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const FormatSettings settings{static_cast<std::int16_t>(random.Below(9)),
                                  static_cast<std::int16_t>(random.Below(5))};
    const ModuleEnd end = seed % 2 == 0 ? ModuleEnd::Closed : ModuleEnd::OpenLastOfMany;
    const std::string module = GenerateModule(seed, settings, 20 + random.Below(200), end, Endings::Mixed).source;
    if (!FirstLineEnds(BytesAtOffsets(module), module.size())) continue;
    const PartsPlan plan = SmallParts(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + Describe(plan, settings));
    const Outcome want = OneLoop(module, settings);
    ASSERT_EQ(want.faultLine, 0u);
    EXPECT_EQ(InParts(module, settings, plan), want);
    EXPECT_EQ(OneLoop(want.work, settings).work, want.work);
    ++runs;
  }
  EXPECT_GT(runs, 150);
}

// A part that begins with an old marker, before a line that holds a lone
// CR (LF line ends) or a lone LF (CR LF ones), drops it as one loop does:
// only at the module's start is such a marker kept.
TEST(FormatInPartsTest, APartThatBeginsWithAMarkerDropsItAsOneLoopDoes) {
  const std::string marker(kNestingMarker);
  for (const std::string end : {"\n", "\r\n"}) {
    std::string module;
    for (int i = 0; i < 10; ++i) module += "x = 1" + end;
    const std::size_t before = module.size();
    module += marker + end + (end == "\n" ? "A\rB" : "A\nB") + end;
    for (int i = 0; i < 10; ++i) module += "y = 2" + end;
    for (std::size_t size = before - 3; size <= before + 3; ++size) {
      PartsPlan plan;
      plan.partSize = size;
      plan.workers = 2;
      plan.inFlight = 3;
      plan.outputCap = 1 << 20;
      SCOPED_TRACE(testing::PrintToString(end) + " parts of " + std::to_string(size));
      const Outcome want = OneLoop(module, FormatSettings{});
      EXPECT_EQ(want.work.find(marker), std::string::npos);
      EXPECT_EQ(InParts(module, FormatSettings{}, plan), want);
    }
  }
}

// Lines of the pieces the cut and the reader treat specially (CR and LF in
// every order, NUL, Ctrl-Z, colons, strings, comments, old markers, blocks and stray
// block ends, the comments that turn the re-indenting off and on, one with
// a NUL in its word), lines near and over the bound, and settings that make
// lines too long: the same text, tones and errors as one loop.
TEST(FormatInPartsTest, GivesWhatOneLoopGivesOnAwkwardBytes) {
  const std::string_view pieces[] = {"x = 1", " ", "\t", "\r", "\n", "\r\n", "\n\r", std::string_view("\0", 1),
                                     "\x1a", ":", "\"a: b\"", "' c", "REM r", "DO", "LOOP", "NEXT", "NEXT j, i",
                                     "FOR i = 1 TO 2", "END", "SUB a", "10 ", "IF x THEN", "CASE 1", "Again: ",
                                     "\r\n' tavlo: off\r\n", "\n' tavlo: on\n", "\r\nREM TAVLO:OFF\r\n",
                                     std::string_view("\n' tav\0lo: off\n", 15),
                                     "\n'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!\n",
                                     "\r\n'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!\r\n"};
  Random random(7);
  for (int n = 0; n < 600; ++n) {
    std::string module = random.Below(2) == 0 ? "x\r\n" : "x\n";
    const int count = 20 + static_cast<int>(random.Below(300));
    for (int i = 0; i < count; ++i) {
      if (random.Below(400) == 0) module += std::string(32760 + random.Below(20), 'q');
      module += pieces[random.Below(std::size(pieces))];
    }
    FormatSettings settings{static_cast<std::int16_t>(random.Below(9)), static_cast<std::int16_t>(random.Below(5))};
    if (random.Below(10) == 0) settings = {16000, static_cast<std::int16_t>(4000 * random.Below(5))};
    const PartsPlan plan = SmallParts(random);
    SCOPED_TRACE("module " + std::to_string(n) + ", " + Describe(plan, settings));
    EXPECT_EQ(InParts(module, settings, plan), OneLoop(module, settings));
  }
}

// What follows a Ctrl-Z comes after the last line as one loop writes it,
// wherever the Ctrl-Z falls among the parts: inside one, at its very end,
// or in a part too long to be read ahead (a line of NUL bytes).
TEST(FormatInPartsTest, WhatFollowsACtrlZComesAfterTheLastLine) {
  std::string lines;
  for (int i = 0; i < 60; ++i) {
    lines += (i % 7 == 0 ? "FOR i = 1 TO 2" : i % 7 == 6 ? "NEXT" : "x = 1") + std::string("\r\n");
  }
  const std::string tails[] = {"\x1a", std::string("\x1a\0\x1a", 3), "\x1aPRINT \"second\"\r\nFOR\r\n",
                               "\x1a\r\n" + std::string(70000, 'z')};
  for (const std::string& tail : tails) {
    const std::string module = lines + "DO: x = 1\r\n" + tail;
    const Outcome want = OneLoop(module, FormatSettings{});
    ASSERT_EQ(want.faultLine, 0u);
    ASSERT_EQ(want.work.substr(want.work.size() - (tail.size() > 3 ? tail.size() : 0)), tail.size() > 3 ? tail : "");
    for (std::size_t partSize = 2; partSize < 120; partSize += tail.size() > 1000 ? 13 : 1) {
      for (const std::size_t workers : {std::size_t{0}, std::size_t{2}}) {
        PartsPlan plan;
        plan.partSize = partSize;
        plan.workers = workers;
        SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " bytes, " + Describe(plan, FormatSettings{}));
        EXPECT_EQ(InParts(module, FormatSettings{}, plan), want);
      }
    }
  }
  // The part that ends at the Ctrl-Z is too long to be read ahead (a line
  // of NUL bytes before it): it is formatted in its turn, and its end is
  // the Ctrl-Z all the same.
  const std::string module = lines + "DO\r\n" + std::string(300 * 1024, '\0') + "y\x1a rest\r\nLOOP\r\nx = 2\r\n";
  const Outcome want = OneLoop(module, FormatSettings{});
  ASSERT_EQ(want.work.find("x = 2"), want.work.size() - 7);  // only in the tail
  for (const std::size_t workers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    PartsPlan plan;
    plan.partSize = 200;
    plan.workers = workers;
    SCOPED_TRACE(Describe(plan, FormatSettings{}));
    EXPECT_EQ(InParts(module, FormatSettings{}, plan), want);
  }
}

// A UTF-8 byte order mark at the module's start goes in front of its first
// line however the module is cut, also in the pass that only follows the
// nesting; one at the start of a later part is only bytes of its line, as
// in one loop.
TEST(FormatInPartsTest, AByteOrderMarkStaysAtTheModulesStartOnly) {
  const std::string mark(kUtf8Mark);
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += (i % 5 == 0 ? "  sub a" : i % 5 == 4 ? "end sub" : "x = 1: y = 2") + std::string("\r\n");
  const std::string modules[] = {
      mark + "sub main\r\n" + lines + "end sub\r\n",
      mark + lines + mark + "SUB b\r\n" + mark + "END SUB\r\n" + lines,
      mark + "DO\r\n" + lines + "\x1aLOOP\r\n",
  };
  for (const std::string& module : modules) {
    const Outcome want = OneLoop(module, FormatSettings{});
    ASSERT_EQ(want.faultLine, 0u);
    ASSERT_EQ(want.work.substr(0, mark.size()), mark);
    ASSERT_EQ(want.work.substr(mark.size(), 10), FormatModuleText(module.substr(mark.size()), {}).substr(0, 10));
    for (std::size_t partSize = 2; partSize < 160; ++partSize) {
      for (const std::size_t workers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        PartsPlan plan;
        plan.partSize = partSize;
        plan.workers = workers;
        SCOPED_TRACE(testing::PrintToString(module.substr(0, 12)) + ", " + Describe(plan, FormatSettings{}));
        EXPECT_EQ(InParts(module, FormatSettings{}, plan), want);
      }
    }
  }
}

// A module edited at one byte during the run: each read that covers the
// byte sees the edit or not as `seesEdit` says from the read's number (from 0).
class EditedFile : public FileAtOffsets {
 public:
  EditedFile(std::string bytes, std::uint64_t at, char edited, bool (*seesEdit)(int read))
      : before_(bytes), after_(std::move(bytes)), at_(at), seesEdit_(seesEdit) {
    after_[at] = edited;
  }
  std::uint64_t Size() const override { return before_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
    const bool covers = offset <= at_ && at_ < offset + size;
    const std::string& bytes = covers && seesEdit_(reads_++) ? after_ : before_;
    return BytesAtOffsets(bytes).ReadAt(offset, buffer, size);
  }

 private:
  std::string before_, after_;
  std::uint64_t at_;
  bool (*seesEdit_)(int read);
  mutable int reads_ = 0;
};

// The end of one part and the start of the next are looked for apart; when
// the module changes between the two looks, so that the parts would overlap
// and lines come out twice, that is a fault, though each part reads the
// same twice.
TEST(FormatInPartsTest, PartsThatDoNotMeetAreAFault) {
  const std::string module = "x\n" + std::string(300, 'a') + "\n" + std::string(300, 'b') + "\n";
  PartsPlan plan;
  plan.partSize = 100;
  plan.workers = 1;  // the reads come in one order
  NoBreakTrap noBreak;
  // The first look for the end of part 0 finds the line end at 302; the
  // part itself and every later look see a new line end at 150.
  const EditedFile file(module, 150, '\n', [](int read) { return read > 0; });
  const Outcome outcome = InParts(file, LineEnds::Lf, FormatSettings{}, plan, noBreak);
  EXPECT_NE(outcome.faultLine, 0u);
}

// What follows the Ctrl-Z is read twice too: when the readings differ, that
// is a fault at the line after the last.
TEST(FormatInPartsTest, WhatFollowsACtrlZReadDifferentlyIsAFault) {
  std::string module;
  for (int i = 1; i <= 50; ++i) module += "x" + std::to_string(i) + " = 1\r\n";
  module += "\x1a tail";
  for (const std::size_t workers : {std::size_t{0}, std::size_t{1}}) {
    PartsPlan plan;
    plan.partSize = 64;
    plan.workers = workers;
    NoBreakTrap noBreak;
    // Only the two readings of the tail see its last byte, the second one edited.
    const EditedFile file(module, module.size() - 1, '!', [](int read) { return read % 2 == 1; });
    const Outcome outcome = InParts(file, LineEnds::CrLf, FormatSettings{}, plan, noBreak);
    EXPECT_EQ(outcome.faultLine, 51u) << workers << " workers";
  }
}

// A break before a part ends the run there: the output is whole lines of
// what the run would have written.
TEST(FormatInPartsTest, ABreakEndsTheRunAfterWholeLines) {
  const std::string module = GenerateModule(5, FormatSettings{}, 400, ModuleEnd::Closed, Endings::CrLf).source;
  const Outcome whole = OneLoop(module, FormatSettings{});
  PartsPlan plan;
  plan.partSize = 100;
  plan.workers = 3;
  for (const int poll : {1, 2, 5, 40}) {
    SCOPED_TRACE("break at poll " + std::to_string(poll));
    FakeBreakTrap breakTrap;
    breakTrap.Arm();
    breakTrap.breakAtPoll = poll;
    const BytesAtOffsets file(module);
    const Outcome outcome = InParts(file, LineEnds::CrLf, FormatSettings{}, plan, breakTrap);
    EXPECT_EQ(outcome.end, LoopEnd::Break);
    EXPECT_LT(outcome.work.size(), whole.work.size());
    EXPECT_EQ(whole.work.compare(0, outcome.work.size(), outcome.work), 0);
    if (!outcome.work.empty()) {
      EXPECT_EQ(outcome.work.back(), '\n');
    }
  }
}

// A dialect whose rules carry state across lines is refused before a byte
// is read or written: a part cut inside a continued statement, a
// preprocessor branch or a block comment would be followed wrongly. The
// first module would nest differently if cut at each line (its block
// comment and its continued line hold what look like openers).
TEST(FormatInPartsTest, ADialectWithStateAcrossLinesIsRefused) {
  const std::string module =
      "/' FOR i = 1 TO 2\r\n'/\r\nIF x THEN _\r\n  y = 1\r\nDO\r\nLOOP\r\n";
  PartsPlan plan;
  plan.partSize = 8;
  plan.workers = 2;
  for (const Dialect dialect : {Dialect::Qb64, Dialect::Fb}) {
    SCOPED_TRACE(static_cast<int>(dialect));
    FormatSettings settings;
    settings.dialect = dialect;
    FakePlatform f;
    OpenFiles files;
    files.work = f.files.CreateWork("P.@$@", FileStamp{});
    {
      WriteBehind behind(f.console, files, f.speaker, LineEnds::CrLf, nullptr, 64);
      behind.LeaveGuardToCaller();
      NoBreakTrap noBreak;
      EXPECT_THROW(FormatInParts(BytesAtOffsets(module), LineEnds::CrLf, behind, settings, noBreak, plan),
                   std::invalid_argument);
      behind.Finish();
    }
    files.FlushWork();
    EXPECT_EQ(f.files.files["P.@$@"], "");
    EXPECT_EQ(f.console.out, "");
  }
  // QuickBASIC, the dialect it follows, goes on as before.
  EXPECT_EQ(InParts(module, FormatSettings{}, plan), OneLoop(module, FormatSettings{}));
}

}  // namespace
}  // namespace tavlo
