// The line loop's observer: what it hears of each module, and that the
// loop's output is the same with it as without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "module_generator.h"
#include "platform/in_memory.h"
#include "binary_runner.h"

namespace tavlo {
namespace {

// Each event as one line: "3 +1 FOR i = 1 TO 2" or "5 broken -1".
class EventLog : public NestingObserver {
 public:
  void LevelChanged(std::size_t line, std::string_view code, std::int16_t change) override {
    events.push_back(std::to_string(line) + (change > 0 ? " +" : " ") + std::to_string(change) + " " +
                     std::string(code));
  }
  void NestingBroken(std::size_t line, std::int16_t level) override {
    events.push_back(std::to_string(line) + " broken " + std::to_string(level));
  }
  std::vector<std::string> events;
};

// The module formatted as `part` says: its output.
std::string FormatAsPart(std::string_view module, const FormatSettings& settings, ModulePart& part) {
  BytesInput input(module);
  LineReader reader(input, nullptr);
  reader.Start();
  std::string out;
  ModuleTextSink sink(out, reader);
  SilentSpeaker silent;
  NoBreakTrap noBreak;
  FormatLines(reader, sink, settings, silent, noBreak, part);
  return out;
}

// The module formatted with an observer: its output and what it heard.
std::string FormatObserved(std::string_view module, EventLog& log) {
  ModulePart part;
  part.writesTail = true;
  part.observer = &log;
  return FormatAsPart(module, FormatSettings{}, part);
}

TEST(NestingObserverTest, HearsEachChangeWithItsSourceLine) {
  struct Case {
    std::string module;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"x = 1\r\n", {}},
      {"FOR i = 1 TO 2\r\nPRINT i\r\nNEXT ' done\r\n", {"1 +1 FOR i = 1 TO 2", "3 -1 NEXT"}},
      {"FOR i = 1 TO 2: FOR j = 1 TO 2\r\nNEXT j, i\r\n",
       {"1 +1 FOR i = 1 TO 2", "1 +1 FOR j = 1 TO 2", "2 -2 NEXT j, i"}},
      {"SUB a\r\nEND SUB\r\nLOOP\r\nx = 1\r\n", {"1 +1 SUB a", "2 -1 END SUB", "3 -1 LOOP", "3 broken -1"}},
      {"\r\nDO\r\nx = 1\r\n", {"2 +1 DO", "3 broken 1"}},
      {"100 FOR i = 1 TO 2: 200 NEXT\r\nx\r\n", {"1 +1 FOR i = 1 TO 2", "1 -1 NEXT"}},
      {"Top: WHILE x: WEND\r\nx\r\n", {"1 +1 WHILE x", "1 -1 WEND"}},
      // A block opened and closed on the last line is no error.
      {"FOR i = 1 TO 2: NEXT\r\n", {"1 +1 FOR i = 1 TO 2", "1 -1 NEXT"}},
      {"IF a THEN\r\nELSE\r\nCASE 1\r\nEND IF\r\n", {"1 +1 IF a THEN", "4 -1 END IF"}},
      {"SELECT CASE x\r\nNEXT: NEXT\r\n",
       {"1 +1 SELECT CASE x", "2 -1 NEXT", "2 -1 NEXT", "2 broken -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EventLog log;
    FormatObserved(c.module, log);
    EXPECT_EQ(log.events, c.want);
  }
}

std::vector<std::string> FixturesAndGeneratedModules() {
  std::vector<std::string> modules;
  for (const auto& entry : std::filesystem::directory_iterator(TAVLO_TEST_DATA)) {
    if (entry.path().extension() == ".BAS") modules.push_back(testing_support::ReadFile(entry.path().string()));
  }
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const auto end = static_cast<testing_support::ModuleEnd>(seed % 3);
    modules.push_back(testing_support::GenerateModule(seed, FormatSettings{}, 400, end).source);
  }
  return modules;
}

TEST(NestingObserverTest, LeavesTheOutputAsItIs) {
  const std::vector<std::string> modules = FixturesAndGeneratedModules();
  ASSERT_GT(modules.size(), 20u);
  for (const std::string& module : modules) {
    EventLog log;
    EXPECT_EQ(FormatObserved(module, log), FormatModuleText(module, FormatSettings{}));
  }
}

// A loop that only follows the nesting (as a part is followed before its
// level is known) notes the very changes that the observer of a formatting
// loop hears, though it passes over the lines that can move no level.
TEST(NestingObserverTest, FollowingTheNestingFindsTheChangesFormattingHears) {
  std::vector<std::string> modules = FixturesAndGeneratedModules();
  modules.push_back("x = 1: FOR i = 1 TO 2\r\nfor j = 1 to 2 ' a: b\r\n  next\r\n\tNEXT i\r\n");
  modules.push_back("  ' FOR\r\nREM FOR\r\nFORMAT = 1\r\n10 FOR i = 1 TO 2\r\nEND IF\r\nEND$ = x\r\n");
  // Keywords as labels, with a colon at the line's end, and after a number.
  modules.push_back("FOR: x = 1\r\nDO: x = 1\r\nLoop : y\r\nWHILE x:\r\nWEND\r\nx = 1: NEXT:\r\nx: 20 NEXT\r\nx = 2: FOR:\r\n");
  std::size_t changes = 0;
  for (const std::string& module : modules) {
    SCOPED_TRACE(module.substr(0, 200));
    EventLog log;
    FormatObserved(module, log);
    std::vector<std::int16_t> heard;
    for (const std::string& event : log.events) {
      const std::size_t space = event.find(' ');
      const std::string change = event.substr(space + 1, event.find(' ', space + 1) - space - 1);
      if (change != "broken") heard.push_back(static_cast<std::int16_t>(std::stoi(change)));
    }
    std::vector<std::int16_t> followed;
    ModulePart part;
    part.levelChanges = &followed;
    FormatAsPart(module, FormatSettings{0, 0}, part);
    EXPECT_EQ(followed, heard);
    changes += heard.size();
  }
  EXPECT_GT(changes, 1000u);
}

}  // namespace
}  // namespace tavlo
