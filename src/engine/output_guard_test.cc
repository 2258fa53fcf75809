#include "engine/output_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "platform/in_memory.h"
#include "text/number_text.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {

const std::string kMarker(kNestingMarker);

class NullSink : public LineSink {
 public:
  void WriteLine(std::string_view) override {}
};

// One source line and the lines made from it.
struct Produced {
  std::string source;
  std::vector<std::string> lines;
};

// The fault line the guard reports for the given lines; 0 when it passes them.
std::size_t FaultLineOf(const std::vector<Produced>& module, Dialect dialect = Dialect::Qb) {
  NullSink sink;
  OutputGuard guard(sink);
  guard.FollowContinuations(dialect);
  for (const Produced& line : module) {
    guard.SourceLine(line.source);
    for (const std::string& out : line.lines) guard.WriteLine(out);
  }
  return guard.Finish() ? 0 : guard.faultLine();
}

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(OutputGuardTest, PassesWhatTheLoopDoesToALine) {
  const std::vector<Produced> cases[] = {
      {{"x = 1", {Sp(8) + "x = 1"}}},
      {{"FOR i = 1 TO 3: PRINT i: NEXT ' loop", {Sp(8) + "FOR i = 1 TO 3", Sp(11) + "PRINT i", Sp(8) + "NEXT    ' loop"}}},
      {{"00200 PRINT y", {" 200 ", Sp(8) + "PRINT y"}}},
      {{"10 20 PRINT", {" 10 ", " 20 ", Sp(8) + "PRINT"}}},
      {{"100PRINT x", {" 100 ", Sp(8) + "PRINT x"}}},
      {{"100\tPRINT x", {" 100 ", Sp(8) + "PRINT x"}}},
      {{"10:20", {" 10 ", " 20 "}}},
      {{"0 PRINT", {Sp(8) + "0 PRINT"}}},
      {{"x = 1:", {Sp(8) + "x = 1:"}}},
      {{"Again: x = x + 1", {"Again:", Sp(8) + "x = x + 1"}}},
      {{"Start:   ", {"Start:", ":"}}},
      {{"' note:", {"' note:"}}},
      {{"", {Sp(7)}}},
      {{"x\t=\t1  ", {Sp(8) + "x\t=\t1"}}},
      {{"NEXT", {Sp(5) + "NEXT", kMarker}}},
      {{kMarker, {}}},
      {{"\t" + kMarker + " \t", {kMarker}}},
      {{"x = 1: " + kMarker, {Sp(8) + "x = 1"}}},
      {{"x: : " + kMarker, {Sp(8) + "x", Sp(8)}}},
      {{"10 " + kMarker, {" 10 ", kMarker}}},
      {{"x = 1 ' " + kMarker, {Sp(8) + "x = 1   ' " + kMarker}}},
      {{"PRINT \"a: " + kMarker, {Sp(8) + "PRINT \"a: " + kMarker}}},
      // Digits that do not come back from their value are no line number.
      {{"12345678901234567890 x", {Sp(8) + "12345678901234567890 x"}}},
      {{"9007199254740992 x", {" 9007199254740992 ", Sp(8) + "x"}}},
      {{"0009999999999999999 x", {" 9999999999999999 ", Sp(8) + "x"}}},
      {{"a = 1", {Sp(8) + "a = 1"}}, {"b = 2", {Sp(8) + "b = 2"}}},
      // A decimal label, byte for byte, or cut at its full stop as a line
      // number.
      {{"3.1 END SUB", {" 3.1 ", Sp(8) + "END SUB"}}},
      {{"03.10: x", {" 03.10 ", Sp(8) + "x"}}},
      {{"2. PRINT", {" 2. ", Sp(8) + "PRINT"}}},
      {{"0.5", {" 0.5 "}}},
      {{"10 1.5 x", {" 10 ", " 1.5 ", Sp(8) + "x"}}},
      {{"3.1 END SUB", {" 3 ", Sp(8) + ".1 END SUB"}}},
      // Lines written whole as they stand (kept between "tavlo: off" and
      // "on", or in a block comment) that only look like line numbers.
      {{" + ", {" + "}}},
      {{" 012 ", {" 012 "}}},
      {{" 1.5 ", {" 1.5 "}}},
      {{":" + kMarker, {":" + kMarker}}},
      {{"x: " + kMarker, {"x: " + kMarker}}},
  };
  for (const auto& module : cases) {
    SCOPED_TRACE(module.front().source);
    EXPECT_EQ(FaultLineOf(module), 0u);
  }
}

// A guard that leaves the source bytes to its caller reads them through
// the view it was handed until the source line is done: the caller must
// keep them there unchanged that long. Bytes that change under the view
// show as a fault of the output; a guard that copies them is not touched.
TEST(OutputGuardTest, ASourceLineKeptByTheCallerMustStayUntilItIsDone) {
  for (const OutputGuard::SourceBytes kept : {OutputGuard::SourceBytes::Copied, OutputGuard::SourceBytes::KeptByCaller}) {
    SCOPED_TRACE(kept == OutputGuard::SourceBytes::Copied ? "copied" : "kept by the caller");
    NullSink sink;
    OutputGuard guard(sink, kept);
    std::string buffer = "x = 1: y = 2";
    guard.SourceLine(buffer);
    buffer.replace(0, 5, "z = 3");  // the caller's buffer reused too soon
    guard.WriteLine(Sp(8) + "x = 1");
    guard.WriteLine(Sp(8) + "y = 2");
    guard.SourceLineDone();
    const bool passed = guard.Finish();
    EXPECT_EQ(passed, kept == OutputGuard::SourceBytes::Copied);
  }
}

TEST(OutputGuardTest, RefusesOutputThatLostOrGainedCode) {
  struct Case {
    std::string what;
    std::vector<Produced> module;
    std::size_t want;
  };
  const Case cases[] = {
      {"a byte lost", {{"x = 1", {Sp(8) + "x = "}}}, 1},
      {"a byte gained", {{"x = 1", {Sp(8) + "x = 12"}}}, 1},
      {"two bytes swapped", {{"x = 12", {Sp(8) + "x = 21"}}}, 1},
      {"a byte changed", {{"PRINT \"a\"", {Sp(8) + "PRINT \"b\""}}}, 1},
      {"the comment lost", {{"x = 1 ' note", {Sp(8) + "x = 1"}}}, 1},
      {"a statement lost", {{"a = 1: b = 2", {Sp(8) + "a = 1"}}}, 1},
      {"a line gained", {{"x = 1", {Sp(8) + "x = 1", Sp(8) + "y = 2"}}}, 1},
      {"a line number of the wrong value", {{"00200 PRINT", {" 20 ", Sp(8) + "PRINT"}}}, 1},
      {"two line numbers run together", {{"10 20 PRINT", {" 1020 ", Sp(8) + "PRINT"}}}, 1},
      {"a line number lost", {{"100 PRINT", {Sp(8) + "PRINT"}}}, 1},
      // Line numbers are compared digit for digit, not by value.
      {"a line number rounded", {{"9007199254740993 x", {" 9007199254740992 ", Sp(8) + "x"}}}, 1},
      {"a line number in an exponent", {{"99999999999999999999 PRINT", {" 1D+20 ", Sp(8) + "PRINT"}}}, 1},
      {"a line number rounded to 16 digits",
       {{"12345678901234567890 x", {numberText(numericValue("12345678901234567890")), Sp(8) + "x"}}},
       1},
      {"a line number with a point", {{"10 PRINT", {" 10. ", Sp(8) + "PRINT"}}}, 1},
      // Decimal labels are compared byte for byte.
      {"a decimal label that lost its full stop", {{"3.1 END SUB", {" 31 ", Sp(8) + "END SUB"}}}, 1},
      {"a full stop lost after a line number", {{"3.1 END SUB", {" 3 ", Sp(8) + "1 END SUB"}}}, 1},
      {"a decimal label that lost a leading zero", {{"03.10 x", {" 3.10 ", Sp(8) + "x"}}}, 1},
      {"a decimal label that lost a trailing zero", {{"3.10 x", {" 3.1 ", Sp(8) + "x"}}}, 1},
      {"a decimal label with a digit gained", {{"3.1 x", {" 3.12 ", Sp(8) + "x"}}}, 1},
      {"a decimal label from a line number", {{"3 x", {" 3.1 ", Sp(8) + "x"}}}, 1},
      {"a decimal label cut short", {{"3.15 x", {" 3.1 ", Sp(8) + "5 x"}}}, 1},
      {"a comment like the marker lost after code", {{"x = 1 " + kMarker, {Sp(8) + "x = 1"}}}, 1},
      {"a marker that is not exactly ours", {{kMarker + "!", {}}}, 1},
      {"a line's code moved to the next line",
       {{"a = 1", {}}, {"b = 2", {Sp(8) + "a = 1", Sp(8) + "b = 2"}}},
       1},
      {"the fault on the third line",
       {{"a = 1", {Sp(8) + "a = 1"}}, {"b = 2", {Sp(8) + "b = 2"}}, {"c = 3", {Sp(8) + "c = "}}},
       3},
      {"output before any source line", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FaultLineOf(c.module), c.want);
  }
  NullSink sink;
  OutputGuard early(sink);
  early.WriteLine("x");
  EXPECT_FALSE(early.Finish());
  EXPECT_EQ(early.faultLine(), 1u);
}

// The fault line for the line "x = 1" laid out, then the source's bytes
// after its Ctrl-Z in `source` pieces (none: the source has no such bytes),
// and the bytes written after the last line in `written` pieces.
// A UTF-8 byte order mark at the module's start is a byte of its first
// line to the guard: written in front of that line's first output line it
// passes; lost, doubled, put behind the line's code or moved to another
// line it is a fault.
TEST(OutputGuardTest, ChecksTheByteOrderMarkAsBytesOfTheFirstLine) {
  const std::string mark(kUtf8Mark);
  struct Case {
    std::vector<Produced> module;
    std::size_t fault;
  };
  const Case cases[] = {
      {{{mark + "  sub a: x = 1", {mark + Sp(8) + "sub a", Sp(11) + "x = 1"}}, {"end sub", {Sp(8) + "end sub"}}}, 0},
      {{{mark + "10 x", {mark + " 10 ", Sp(8) + "x"}}}, 0},
      {{{mark + kMarker, {mark + kMarker}}}, 0},
      {{{mark + "  sub a: x = 1", {Sp(8) + "sub a", Sp(11) + "x = 1"}}, {"end sub", {Sp(8) + "end sub"}}}, 1},
      {{{mark + "sub a", {mark + mark + Sp(8) + "sub a"}}}, 1},
      {{{mark + "sub a", {Sp(8) + "sub a", mark}}}, 1},  // behind the line's code: out of order
      {{{mark + "sub a", {Sp(8) + "sub a"}}, {"x", {mark + Sp(8) + "x"}}}, 1},
      {{{mark + kMarker, {}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module[0].lines.empty() ? "" : c.module[0].lines[0]);
    EXPECT_EQ(FaultLineOf(c.module), c.fault);
  }
}

std::size_t TailFaultLineOf(const std::vector<std::string>* source, const std::vector<std::string>& written) {
  NullSink sink;
  OutputGuard guard(sink);
  guard.SourceLine("x = 1");
  guard.WriteLine(Sp(8) + "x = 1");
  if (source != nullptr) {
    for (const std::string& piece : *source) guard.SourceTail(piece);
  }
  for (const std::string& piece : written) guard.WriteTail(piece);
  return guard.Finish() ? 0 : guard.faultLine();
}

TEST(OutputGuardTest, ChecksTheBytesAfterTheCtrlZ) {
  using Pieces = std::vector<std::string>;
  const Pieces tail = {"\x1a tail\r\n"};
  const Pieces inPieces = {"\x1a", " ta", "", "il\r\n"};
  EXPECT_EQ(TailFaultLineOf(nullptr, {}), 0u);
  EXPECT_EQ(TailFaultLineOf(&tail, tail), 0u);
  EXPECT_EQ(TailFaultLineOf(&tail, inPieces), 0u);
  EXPECT_EQ(TailFaultLineOf(&inPieces, tail), 0u);
  // Each is a fault at the line after the last.
  EXPECT_EQ(TailFaultLineOf(&tail, {}), 2u);                          // not written
  EXPECT_EQ(TailFaultLineOf(&tail, {"\x1a tail"}), 2u);               // cut short
  EXPECT_EQ(TailFaultLineOf(&tail, {"\x1a tail\r\n", "."}), 2u);    // more than there is
  EXPECT_EQ(TailFaultLineOf(&tail, {"\x1a tall\r\n"}), 2u);         // a byte changed
  EXPECT_EQ(TailFaultLineOf(&tail, {"\x1atail\r\n"}), 2u);          // a blank lost
  EXPECT_EQ(TailFaultLineOf(nullptr, {"\x1a"}), 2u);                  // none in the source
  // A line written after the source's lines ended is a fault too.
  NullSink sink;
  OutputGuard guard(sink);
  guard.SourceLine("x = 1");
  guard.WriteLine(Sp(8) + "x = 1");
  guard.SourceTail("\x1a y");
  guard.WriteLine("y");
  guard.WriteTail("\x1a y");
  EXPECT_FALSE(guard.Finish());
  EXPECT_EQ(guard.faultLine(), 1u);
  // The bytes go on unchanged, right or wrong.
  struct Recorder : LineSink {
    void WriteLine(std::string_view text) override { log.push_back("line " + std::string(text)); }
    void SourceTail(std::string_view tail) override { log.push_back("source " + std::string(tail)); }
    void WriteTail(std::string_view tail) override { log.push_back("tail " + std::string(tail)); }
    std::vector<std::string> log;
  } recorder;
  OutputGuard passing(recorder);
  passing.SourceTail("\x1a a");
  passing.WriteTail("\x1a b");
  passing.WriteTail("c");
  EXPECT_FALSE(passing.Finish());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"source \x1a a", "tail \x1a b", "tail c"}));
}

TEST(OutputGuardTest, HandsEveryLineOnUnchanged) {
  struct Recorder : LineSink {
    void SourceLine(std::string_view line) override { log.push_back("source " + std::string(line)); }
    void WriteLine(std::string_view text) override { log.push_back(std::string(text)); }
    std::vector<std::string> log;
  } recorder;
  OutputGuard guard(recorder);
  guard.SourceLine("x = 1");
  guard.WriteLine("  wrong");
  guard.WriteLine(kMarker);
  EXPECT_FALSE(guard.Finish());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"source x = 1", "  wrong", kMarker}));
}

// The match one byte at a time, as the guard once made it.
CodeMatch MatchCodeByteByByte(std::string_view text, std::string_view source, std::size_t pos, bool atStart) {
  auto ignored = [](char c) { return c == ' ' || c == '\t' || c == ':' || c == '\0'; };
  for (const char c : text) {
    if (ignored(c)) continue;
    while (pos < source.size() && ignored(source[pos])) {
      if (source[pos] == ':') atStart = true;
      ++pos;
    }
    if (pos == source.size() || source[pos] != c) return {false, pos, atStart};
    ++pos;
    atStart = false;
  }
  return {true, pos, atStart};
}

// A match with the blanks, colons and NUL after its last byte passed over.
CodeMatch Settled(CodeMatch match, std::string_view source) {
  while (match.pos < source.size() && (source[match.pos] == ' ' || source[match.pos] == '\t' ||
                                       source[match.pos] == ':' || source[match.pos] == '\0')) {
    if (source[match.pos] == ':') match.atStatementStart = true;
    ++match.pos;
  }
  return match;
}

TEST(OutputGuardTest, MatchesCodeAsTheByteByByteMatchDoes) {
  // Lines of every length around 16 and 32, from few bytes so that runs
  // often agree; output made from the source by cutting it, changing the
  // blanks, colons and NUL, and now and then a byte of code.
  const std::string alphabet = std::string("ab: \t", 5) + std::string(1, '\0');
  std::mt19937 random(11);
  int passed = 0;
  int refused = 0;
  for (int trial = 0; trial < 40000; ++trial) {
    std::string source;
    const std::size_t length = random() % 70;
    for (std::size_t i = 0; i < length; ++i) source += alphabet[random() % alphabet.size()];
    const std::size_t from = random() % (source.size() + 1);
    std::string text(random() % 20, ' ');
    const std::size_t gain = 1 + random() % 40;
    const std::size_t loss = 1 + random() % 40;
    for (std::size_t i = from + random() % (source.size() - from + 1); i < source.size(); ++i) {
      if (random() % gain == 0) text += alphabet[2 + random() % 4];  // a blank, colon or NUL gained
      if (random() % loss == 0 && alphabet.find(source[i]) >= 2) continue;  // or lost
      text += source[i];
    }
    if (!text.empty() && random() % 4 == 0) text[random() % text.size()] = "abQ"[random() % 3];
    const bool atStart = random() % 2 == 0;
    SCOPED_TRACE(testing::PrintToString(source) + " / " + testing::PrintToString(text));
    const CodeMatch want = MatchCodeByteByByte(text, source, from, atStart);
    const CodeMatch got = MatchCode(text, source, from, atStart);
    ASSERT_EQ(got.ok, want.ok);
    if (!want.ok) {
      ++refused;
      continue;
    }
    ++passed;
    ASSERT_GE(got.pos, want.pos);
    const CodeMatch settledWant = Settled(want, source);
    const CodeMatch settledGot = Settled(got, source);
    ASSERT_EQ(settledGot.pos, settledWant.pos);
    ASSERT_EQ(settledGot.atStatementStart, settledWant.atStatementStart);
  }
  EXPECT_GT(passed, 10000);
  EXPECT_GT(refused, 5000);
}

TEST(OutputGuardTest, FaultText) {
  EXPECT_EQ(GuardFaultText(3, "prog.bas"), "TAVLO found a fault in its own output at line 3; prog.bas is unchanged");
}

// ---- The guard on the real loop ----

// Each source line that the loop read, with the lines it made from it.
class Recorder : public LineSink {
 public:
  void SourceLine(std::string_view line) override { module.push_back({std::string(line), {}}); }
  void WriteLine(std::string_view text) override { module.back().lines.emplace_back(text); }
  std::vector<Produced> module;
};

std::vector<Produced> Record(std::string_view source, const FormatSettings& settings) {
  BytesInput input(source);
  LineReader reader(input, nullptr);
  reader.Start();
  Recorder recorder;
  SilentSpeaker speaker;
  NoBreakTrap noBreak;
  FormatLines(reader, recorder, settings, speaker, noBreak);
  return recorder.module;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Modules of random lines built from pieces that the loop treats specially.
std::vector<std::string> GeneratedModules() {
  const std::vector<std::string> pieces = {
      "10 ",   "20",      "0 ",     "00200 ", "100",     "x = 1",  ":",       " ",      "\t",    "' note",
      "REM r", "PRINT",   "\"a: b", "\"",     "Again",   "FOR i = 1 TO 3", "NEXT", "NEXT j, i", "DO", "LOOP",
      "IF x THEN", "END IF", "ELSE", "SELECT CASE x", "CASE 1", "END SELECT", "SUB a", "END SUB", "$DYNAMIC",
      "$EXEICON:'a.ico'", kMarker, "E1 = 5", "12345678901234567890", "\x01", "\xe9", "'", "THEN", ",",
      "' tavlo: off", "' tavlo: on", "/'", "'/", "_", " _", "\r", "\n", "3.1 ", "0.50", "Type", "a : 1 As Long",
  };
  const std::vector<std::string> ends = {"\r\n", "\r\n", "\n", "\r", std::string("\0\r\n", 3), "\n\r"};
  std::mt19937 random(20240607);
  std::vector<std::string> modules;
  for (int m = 0; m < 400; ++m) {
    std::string module;
    const bool unix = random() % 2 == 0;
    const int lines = static_cast<int>(random() % 12);
    for (int l = 0; l < lines; ++l) {
      const int count = static_cast<int>(random() % 6);
      for (int p = 0; p < count; ++p) {
        module += pieces[random() % pieces.size()];
        if (random() % 4 == 0) module += std::string(1, '\0');
      }
      module += unix ? std::string("\n") : ends[random() % ends.size()];
    }
    if (random() % 8 == 0) module += "\x1a rest";
    if (!module.empty() && random() % 8 == 0) module.pop_back();
    modules.push_back(module);
  }
  return modules;
}

std::vector<std::string> AllModules() {
  std::vector<std::string> modules;
  const std::string data = TAVLO_TEST_DATA;
  for (const char* name : {"BLOCKS", "NUMBERS", "NESTING", "UNIX"}) {
    modules.push_back(ReadAll(data + "/" + name + ".BAS"));
    modules.push_back(ReadAll(data + "/" + name + ".expected"));
  }
  modules.push_back(ReadAll(data + "/../../examples/INVENTRY.BAS"));
  for (const std::string& module : modules) EXPECT_FALSE(module.empty());
  for (std::string& module : GeneratedModules()) modules.push_back(std::move(module));
  return modules;
}

// The guard's verdict when the loop hands it its laid-out lines in their
// pieces, views of the source lines the loop reads, which the guard keeps
// no copy of.
std::size_t FaultLineOfTheLoop(std::string_view source, const FormatSettings& settings) {
  BytesInput input(source);
  LineReader reader(input, nullptr);
  reader.Start();
  NullSink sink;
  OutputGuard guard(sink, OutputGuard::SourceBytes::KeptByCaller);
  guard.FollowContinuations(settings.dialect);
  SilentSpeaker speaker;
  NoBreakTrap noBreak;
  FormatLines(reader, guard, settings, speaker, noBreak);
  return guard.Finish() ? 0 : guard.faultLine();
}

TEST(OutputGuardTest, NeverFiresOnTheLoopsOwnOutput) {
  const FormatSettings settingsList[] = {{5, 3}, {1, 1}, {8, 2}, {5, 3, Dialect::Qb64}, {5, 3, Dialect::Fb}};
  int checked = 0;
  for (const std::string& module : AllModules()) {
    for (const FormatSettings& settings : settingsList) {
      SCOPED_TRACE(module);
      std::vector<Produced> produced;
      try {
        produced = Record(module, settings);
      } catch (const RuntimeError&) {
        continue;  // a module the loop refuses never reaches the guard
      }
      EXPECT_EQ(FaultLineOf(produced, settings.dialect), 0u);
      EXPECT_EQ(FaultLineOfTheLoop(module, settings), 0u);
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

// Under a dialect's continuation rule the statements keep their bounds:
// the last line made from a source line goes on exactly when the source
// line does, and a line that gives none is held against the line before.
TEST(OutputGuardTest, ChecksThatContinuedLinesStayAsTheyWere) {
  struct Case {
    std::string name;
    std::vector<Produced> module;
    std::size_t want;  // under QB64 and FreeBASIC; QuickBASIC has no continuation
  };
  const Case cases[] = {
      {"pieces as they were", {{"PRINT a; _", {Sp(8) + "PRINT a; _"}}, {"b", {Sp(11) + "b"}}}, 0},
      {"a comment after the _", {{"f(a, _ ' x", {Sp(8) + "f(a, _" + Sp(10) + "' x"}}, {"b)", {Sp(11) + "b)"}}}, 0},
      {"a _ in a comment", {{"x = 1 ' _", {Sp(8) + "x = 1" + Sp(3) + "' _"}}}, 0},
      {"a _ in a string", {{"PRINT \" _\"", {Sp(8) + "PRINT \" _\""}}}, 0},
      {"cut at a colon, the piece last", {{"x = 1: y = a + _", {Sp(8) + "x = 1", Sp(8) + "y = a + _"}}, {"b", {"b"}}}, 0},
      {"a lone _ on its own line", {{"x = 1: _", {Sp(8) + "x = 1", Sp(8) + "_"}}, {"y", {Sp(8) + "y"}}}, 0},
      {"a marker kept after the continued line",
       {{"PRINT a; _", {Sp(8) + "PRINT a; _"}}, {kMarker, {kMarker}}, {"PRINT b", {Sp(8) + "PRINT b"}}}, 0},
      {"a marker dropped after the continued line",
       {{"PRINT a; _", {Sp(8) + "PRINT a; _"}}, {kMarker, {}}, {"PRINT b", {Sp(8) + "PRINT b"}}}, 2},
      {"a marker written after the continued line", {{"FOR i = 1 TO 2 _", {Sp(8) + "FOR i = 1 TO 2 _", kMarker}}}, 1},
      {"a continuation made", {{"x = max_", {Sp(8) + "x = max _"}}, {"y = 1", {Sp(8) + "y = 1"}}}, 1},
      {"a continuation lost", {{"x = max _", {Sp(8) + "x = max_"}}, {"y = 1", {Sp(8) + "y = 1"}}}, 1},
      {"a continuation lost at the end", {{"x = 1", {Sp(8) + "x = 1"}}, {"x = b _", {Sp(8) + "x = b_"}}}, 2},
      {"a lone _ cut from a line number joins no statement", {{"100_", {" 100 ", "_"}}, {"y", {Sp(8) + "y"}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FaultLineOf(c.module, Dialect::Qb64), c.want);
    EXPECT_EQ(FaultLineOf(c.module, Dialect::Fb), c.want);
    EXPECT_EQ(FaultLineOf(c.module, Dialect::Qb), 0u);
  }
}

// A laid-out line in its pieces: `before` spaces, the bytes [code, code +
// codeSize) of its source line, `after` spaces, then [comment, comment +
// commentSize); an offset of npos takes the piece from a copy instead.
struct Pieces {
  std::size_t before, code, codeSize, after, comment, commentSize;
};

TEST(OutputGuardTest, PiecesOfTheSourceLineGetTheVerdictOfTheirBytes) {
  constexpr std::size_t kCopy = std::string::npos;
  struct Case {
    std::string source;
    std::vector<Pieces> lines;
    std::size_t want;
  };
  const Case cases[] = {
      {"  x = 1   ' note", {{8, 2, 5, 3, 10, 6}}, 0},
      {"x = 1", {{8, 0, 5, 0, 0, 0}}, 0},
      {"a = 1: b = 2", {{8, 0, 5, 0, 0, 0}, {8, 7, 5, 0, 0, 0}}, 0},
      {"a = 1: b = 2", {{8, kCopy, 5, 0, 0, 0}, {8, 7, 5, 0, 0, 0}}, 0},
      {"' Main loop:", {{0, 0, 0, 0, 0, 12}}, 0},
      {"x = 1:", {{8, 0, 6, 0, 0, 0}}, 0},
      {"x = 1: " + kMarker, {{8, 0, 5, 0, 0, 0}}, 0},
      {"x = 1 ' " + kMarker, {{8, 0, 5, 3, 6, kMarker.size() + 2}}, 0},
      // Out of their order, each piece matches where its bytes stand.
      {"A:A", {{8, 2, 1, 0, 0, 0}, {8, 0, 1, 0, 0, 0}}, 0},
      {"x = 12", {{8, 0, 5, 0, 0, 0}}, 1},
      {"x = 1 ' note", {{8, 0, 4, 3, 6, 6}}, 1},
      {"a = 1: b = 2", {{8, 7, 5, 0, 0, 0}, {8, 0, 5, 0, 0, 0}}, 1},
      {"a = 1: b = 2", {{8, 0, 5, 0, 0, 0}, {8, 0, 5, 0, 0, 0}}, 1},
      {"x = 1", {{8, 0, 5, 0, 0, 0}, {8, 0, 5, 0, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string copy = c.source;
    auto piece = [&](std::size_t at, std::size_t size) {
      if (size == 0) return std::string_view();
      return std::string_view(at == kCopy ? copy : c.source).substr(at == kCopy ? 0 : at, size);
    };
    NullSink sink;
    OutputGuard byPieces(sink, OutputGuard::SourceBytes::KeptByCaller);
    OutputGuard byBytes(sink);
    byPieces.SourceLine(c.source);
    byBytes.SourceLine(c.source);
    for (const Pieces& p : c.lines) {
      const std::string_view code = piece(p.code, p.codeSize), comment = piece(p.comment, p.commentSize);
      byPieces.WriteLaidOut(p.before, code, p.after, comment);
      byBytes.WriteLine(Sp(static_cast<int>(p.before)) + std::string(code) + Sp(static_cast<int>(p.after)) +
                        std::string(comment));
    }
    byPieces.SourceLineDone();
    EXPECT_EQ(byPieces.Finish() ? 0 : byPieces.faultLine(), c.want);
    EXPECT_EQ(byBytes.Finish() ? 0 : byBytes.faultLine(), c.want);
  }
}

// Changing or dropping any byte of code in the output, on any line, is
// caught at the source line that the byte came from.
TEST(OutputGuardTest, CatchesEveryChangedOrLostByte) {
  std::mt19937 random(7);
  int tried = 0;
  const FormatSettings settingsList[] = {{}, {5, 3, Dialect::Qb64}, {5, 3, Dialect::Fb}};
  for (const std::string& module : AllModules()) for (const FormatSettings& settings : settingsList) {
    std::vector<Produced> produced;
    try {
      produced = Record(module, settings);
    } catch (const RuntimeError&) {
      continue;
    }
    // Every byte of code in the output, as (source line, output line, byte).
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> places;
    for (std::size_t s = 0; s < produced.size(); ++s) {
      for (std::size_t o = 0; o < produced[s].lines.size(); ++o) {
        const std::string& line = produced[s].lines[o];
        if (line == kMarker) continue;
        for (std::size_t b = 0; b < line.size(); ++b) {
          if (line[b] != ' ' && line[b] != '\t' && line[b] != ':') places.emplace_back(s, o, b);
        }
      }
    }
    if (places.empty()) continue;
    for (int n = 0; n < 3; ++n) {
      const auto [s, o, b] = places[random() % places.size()];
      std::vector<Produced> changed = produced;
      std::string& line = changed[s].lines[o];
      if (n == 0) {
        line.erase(b, 1);
      } else {
        line[b] = line[b] == 'Q' ? 'W' : 'Q';
      }
      SCOPED_TRACE(module);
      SCOPED_TRACE(line);
      EXPECT_EQ(FaultLineOf(changed), s + 1);
      ++tried;
    }
  }
  EXPECT_GT(tried, 500);
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// The fault line under a keyword case: the guard told of it, the lines
// written whole or in the pieces the loop lays them out of.
std::size_t FaultLineUnderCase(const std::vector<Produced>& module, Dialect dialect, KeywordCase keywordCase,
                               bool inPieces = false) {
  NullSink sink;
  OutputGuard guard(sink);
  guard.FollowContinuations(dialect);
  guard.AllowKeywordCase(dialect, keywordCase);
  for (const Produced& line : module) {
    guard.SourceLine(line.source);
    for (const std::string& out : line.lines) {
      if (inPieces) {
        const std::size_t code = out.find_first_not_of(' ');
        guard.WriteLaidOut(code == std::string::npos ? out.size() : code, std::string_view(out).substr(
                               code == std::string::npos ? out.size() : code), 0, {});
      } else {
        guard.WriteLine(out);
      }
    }
  }
  return guard.Finish() ? 0 : guard.faultLine();
}

TEST(OutputGuardTest, UnderAKeywordCaseLetsOnlyTheKeywordsLettersChangeCase) {
  struct Case {
    const char* name;
    Dialect dialect;
    std::vector<Produced> module;
    bool passes;
  };
  const Case cases[] = {
      // What a keyword case does.
      {"statements and operators", Dialect::Qb,
       {{"if a and b then print x", {Sp(8) + "IF a AND b THEN PRINT x"}}}, true},
      {"the suffix of a function", Dialect::Qb, {{"a$ = left$(b$, 1)", {Sp(8) + "a$ = Left$(b$, 1)"}}}, true},
      {"two statements", Dialect::Qb, {{"cls: print", {Sp(8) + "CLS", Sp(8) + "PRINT"}}}, true},
      {"after a line number", Dialect::Qb, {{"10print", {" 10 ", Sp(8) + "PRINT"}}}, true},
      {"qb64 words", Dialect::Qb64, {{"_printstring (1, 1), \"a\"", {Sp(8) + "_PrintString (1, 1), \"a\""}}}, true},
      {"fb words", Dialect::Fb, {{"screenres 8, 8", {Sp(8) + "ScreenRes 8, 8"}}}, true},
      {"fb after a block comment", Dialect::Fb, {{"/' a '/ print", {Sp(8) + "/' a '/ PRINT"}}}, true},
      {"a file number", Dialect::Qb, {{"print#1, x", {Sp(8) + "PRINT#1, x"}}}, true},
      // REM against digits is a comment only where the digits begin the
      // statement: here the colon ends the statement of the second number.
      {"rem after a second number", Dialect::Qb, {{"10 12rem&: cls", {" 10 ", " 12 ", "rem&", Sp(8) + "CLS"}}},
       true},
      {"an escaped string after a line number", Dialect::Fb,
       {{"10!\"a\\\" print\" cast", {" 10 ", Sp(8) + "!\"a\\\" print\" CAST"}}}, true},
      {"data after a block comment", Dialect::Fb, {{"/' c '/ data print", {Sp(8) + "/' c '/ DATA print"}}}, true},
      // What it may not do.
      {"a name", Dialect::Qb, {{"x = 1", {Sp(8) + "X = 1"}}}, false},
      {"a keyword's letter to another letter", Dialect::Qb, {{"print x", {Sp(8) + "PRINT y"}}}, false},
      {"a string", Dialect::Qb, {{"print \"print\"", {Sp(8) + "PRINT \"PRINT\""}}}, false},
      {"an open string", Dialect::Qb, {{"print \"print", {Sp(8) + "PRINT \"PRINT"}}}, false},
      {"a comment", Dialect::Qb, {{"x = 1 ' print", {Sp(8) + "x = 1   ' PRINT"}}}, false},
      {"a rem", Dialect::Qb, {{"x = 1: rem print", {Sp(8) + "x = 1   rem PRINT"}}}, false},
      {"data items", Dialect::Qb, {{"data print, goto", {Sp(8) + "DATA PRINT, goto"}}}, false},
      {"data continued", Dialect::Qb64, {{"data 1, _", {Sp(8) + "DATA 1, _"}}, {"print", {Sp(11) + "PRINT"}}},
       false},
      {"a type mark", Dialect::Qb, {{"print% = 1", {Sp(8) + "PRINT% = 1"}}}, false},
      {"no such suffix", Dialect::Qb, {{"print$ = \"\"", {Sp(8) + "PRINT$ = \"\""}}}, false},
      {"a member", Dialect::Qb64, {{"p.color = 1", {Sp(8) + "p.COLOR = 1"}}}, false},
      {"a dotted name", Dialect::Qb, {{"screen.x = 1", {Sp(8) + "SCREEN.x = 1"}}}, false},
      {"a number", Dialect::Qb, {{"x = &hdef", {Sp(8) + "x = &hDEF"}}}, false},
      {"another dialect's keyword", Dialect::Qb, {{"screenres = 1", {Sp(8) + "SCREENRES = 1"}}}, false},
      {"a qb64 word in fb", Dialect::Fb, {{"_printstring = 1", {Sp(8) + "_PRINTSTRING = 1"}}}, false},
      {"fb block comment", Dialect::Fb, {{"x = 1 /' print '/", {Sp(8) + "x = 1 /' PRINT '/"}}}, false},
      {"fb block comment over lines", Dialect::Fb,
       {{"x = 1 /' a", {Sp(8) + "x = 1 /' a"}}, {"print '/", {"PRINT '/"}}}, false},
      {"fb escaped string", Dialect::Fb, {{"? !\"\\\" print\"", {Sp(8) + "? !\"\\\" PRINT\""}}}, false},
      {"fb doubled quote", Dialect::Fb, {{"? !\"a\"\"b\\\" print\"", {Sp(8) + "? !\"a\"\"b\\\" PRINT\""}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool inPieces : {false, true}) {
      EXPECT_EQ(FaultLineUnderCase(c.module, c.dialect, KeywordCase::Upper, inPieces) == 0, c.passes);
    }
    // Without a keyword case no letter may change case at all.
    EXPECT_NE(FaultLineUnderCase(c.module, c.dialect, KeywordCase::Keep), 0u);
  }
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// With lines kept whole, the pieces the modern style hands over (the
// source's own bytes, a number apart from the rest) get the verdict that
// the same line's bytes get: only the blanks before the line, after its
// number and at its end may change.
TEST(OutputGuardTest, LinesKeptWholeByPiecesOrByBytes) {
  struct Case {
    std::string source;
    std::vector<Pieces> lines;
    std::size_t want;
  };
  const Case cases[] = {
      {"  x = 1 ' note", {{4, 2, 12, 0, 0, 0}}, 0},
      {"x = 1", {{0, 0, 5, 0, 0, 0}}, 0},
      {"   ", {{0, 0, 0, 0, 0, 0}}, 0},
      {"", {{0, 0, 0, 0, 0, 0}}, 0},
      {"10   PRINT x", {{0, 0, 2, 5, 5, 7}}, 0},
      {"  10 PRINT x", {{0, 2, 2, 1, 5, 7}}, 0},
      // No line, two lines, blanks taken out of the code, code changed.
      {"x = 1", {}, 1},
      {"x = 1", {{4, 0, 5, 0, 0, 0}, {4, 0, 5, 0, 0, 0}}, 1},
      {"x = 1", {{0, 0, 0, 0, 0, 0}}, 1},
      {"PRINT   x", {{0, 0, 5, 1, 8, 1}}, 1},
      {"x = 12", {{4, 0, 5, 0, 0, 0}}, 1},
      {"10   PRINT x", {{0, 0, 1, 4, 5, 7}}, 1},
      {"10   PRINT x", {{0, 0, 2, 5, 6, 6}}, 1},
      {"1 x   PRINT", {{0, 0, 3, 1, 6, 5}}, 1},
      {"   ", {{2, 0, 0, 0, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto piece = [&](std::size_t at, std::size_t size) {
      return size == 0 ? std::string_view() : std::string_view(c.source).substr(at, size);
    };
    OutputGuard byPieces(OutputGuard::SourceBytes::KeptByCaller);
    OutputGuard byBytes(OutputGuard::SourceBytes::Copied);
    byPieces.KeepLinesWhole();
    byBytes.KeepLinesWhole();
    byPieces.SourceLine(c.source);
    byBytes.SourceLine(c.source);
    for (const Pieces& p : c.lines) {
      const std::string_view code = piece(p.code, p.codeSize), comment = piece(p.comment, p.commentSize);
      byPieces.CheckLaidOut({}, p.before, code, p.after, comment);
      const std::string text =
          Sp(static_cast<int>(p.before)) + std::string(code) + Sp(static_cast<int>(p.after)) + std::string(comment);
      byBytes.CheckLaidOut(text, 0, text, 0, {});
    }
    byPieces.SourceLineDone();
    EXPECT_EQ(byPieces.Finish() ? 0 : byPieces.faultLine(), c.want);
    EXPECT_EQ(byBytes.Finish() ? 0 : byBytes.faultLine(), c.want);
  }
}

}  // namespace
}  // namespace tavlo
