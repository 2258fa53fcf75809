#include "cli/in_place.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_reader.h"
#include "fake_platform.h"
#include "module_generator.h"
#include "parallel/parts_plan.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;
using Fakes = FakePlatform;
using testing_support::Endings;
using testing_support::GenerateModule;
using testing_support::ModuleEnd;

TEST(InPlaceGuardTest, SoundOutputIsRenamedAsBefore) {
  Fakes f;
  const std::string source = "' header\r\nFOR i = 1 TO 3\r\nNEXT\r\n";
  f.files.files = {{"P.BAS", source}};
  EXPECT_EQ(f.Run({"p"}), 0);
  EXPECT_EQ(f.files.files,
            (std::map<std::string, std::string>{{"P.BAS", FormatModuleText(source, {})}, {"P.BAK", source}}));
}

// On one processor the loop's own thread checks and writes each stretch; on
// more a thread of its own does. Either way the run leaves the same files,
// file operations, screen, tones and status: with CR LF or LF line ends,
// nesting errors, a tail after a Ctrl-Z, a line over the bound part way and
// a full disk. (The same with a fault the guard refuses is among the tests
// of the broken cut.)
TEST(InPlaceWriterTest, OneProcessorWritesAsTwo) {
  const std::string module =
      GenerateModule(5, FormatSettings{}, 3000, ModuleEnd::OpenLastOfMany, Endings::CrLf).source;
  const std::size_t middle = module.find("\r\n", module.size() / 2) + 2;
  std::string lf;
  for (const char c : module) {
    if (c != '\r') lf += c;
  }
  struct Case {
    std::string name;
    std::string module;
    int status;
    std::size_t diskFullAfter = 0;
  };
  const std::vector<Case> cases = {
      {"as it is", module, kStatusOk},
      {"LF line ends", lf, kStatusOk},
      {"a tail after a Ctrl-Z", module.substr(0, middle) + "\x1a tail\r\n" + module.substr(middle), kStatusOk},
      {"a line over the bound", module.substr(0, middle) + std::string(33000, 'x') + module.substr(middle),
       kStatusError},
      {"disk full", module, kStatusError, module.size() / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](std::size_t processors) {
      FakePlatform f;
      f.processors = processors;
      f.files.files["P.BAS"] = c.module;
      if (c.diskFullAfter != 0) f.files.diskFullAfter = c.diskFullAfter;
      const int status = f.Run({"P"});
      return std::make_tuple(status, f.files.files, f.files.log, f.console.out, f.speaker.tones);
    };
    const auto one = run(1);
    const auto two = run(2);
    EXPECT_EQ(std::get<0>(one), c.status);
    EXPECT_EQ(std::get<0>(one), std::get<0>(two));
    EXPECT_TRUE(std::get<1>(one) == std::get<1>(two)) << "the files differ";
    EXPECT_EQ(std::get<2>(one), std::get<2>(two));
    EXPECT_TRUE(std::get<3>(one) == std::get<3>(two)) << "the screens differ";
    EXPECT_EQ(std::get<4>(one), std::get<4>(two));
  }
}

// The whole run on a module large enough to go in parts, against the same
// run on a module that can only be read in turn: the same files, file
// operations, screen, tones and status, whether the run succeeds, meets a
// run-time error part way, finds a Ctrl-Z, fills the disk or is broken off.
TEST(InPlacePartsTest, InPlaceRunsInPartsAsInTurn) {
  const std::string module =
      GenerateModule(11, FormatSettings{}, 30000, ModuleEnd::OpenLastOfMany, Endings::CrLf).source;
  constexpr std::size_t kProcessors = 8;
  ASSERT_NE(PlanParts(kProcessors, module.size()).workers, 0u);
  const std::size_t middle = module.find("\r\n", module.size() / 2) + 2;
  std::string lf;
  for (const char c : module) {
    if (c != '\r') lf += c;
  }
  // Lone comments, with blocks nested too deep for the settings half way.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += i >= 10000 && i < 10012 ? "DO\r\n" : "' note\r\n";
  struct Case {
    std::string name;
    std::string module;
    std::vector<std::string> arguments;
    int status;
    std::size_t diskFullAfter = 0;
    int breakAtPoll = 0;
  };
  const std::vector<Case> cases = {
      {"as it is", module, {"P"}, kStatusOk},
      {"LF line ends", lf, {"P", "2", "4"}, kStatusOk},
      {"a line over the bound", module.substr(0, middle) + std::string(33000, 'x') + module.substr(middle), {"P"},
       kStatusError},
      {"lines too long from the settings", deep, {"P", "5", "3000"}, kStatusError},
      {"a Ctrl-Z", module.substr(0, middle) + "\x1a" + module.substr(middle), {"P"}, kStatusOk},
      // The part that holds the Ctrl-Z runs on through the NUL bytes after
      // it, too far to be read ahead.
      {"a Ctrl-Z in a long part", module.substr(0, middle) + "\x1a" + std::string(300 * 1024, '\0') + "\r\n" +
                                      module.substr(middle),
       {"P"}, kStatusOk},
      {"padding after a Ctrl-Z", module + std::string("\x1a\0\0\x1a", 4), {"P"}, kStatusOk},
      {"disk full", module, {"P"}, kStatusError, module.size() / 3},
      {"break", module, {"P"}, kStatusBreak, 0, 9},
      {"a byte order mark", std::string(kUtf8Mark) + "  " + module, {"P"}, kStatusOk},
      {"UTF-16 text", "\xFF\xFE" + module, {"P"}, kStatusError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run that goes in parts reads the module only at offsets, never as
    // a stream.
    auto run = [&](bool atOffsets) {
      FakePlatform f;
      f.processors = kProcessors;
      f.files.readAtOffsets = atOffsets;
      f.files.files["P.BAS"] = c.module;
      if (c.diskFullAfter != 0) f.files.diskFullAfter = c.diskFullAfter;
      f.breakTrap.breakAtPoll = c.breakAtPoll;
      const int status = f.Run(c.arguments);
      EXPECT_EQ(f.files.streamReads == 0, atOffsets) << f.files.streamReads << " reads of the module as a stream";
      return std::make_tuple(status, f.files.files, f.files.log, f.console.out, f.speaker.tones);
    };
    const auto inTurn = run(false);
    const auto inParts = run(true);
    EXPECT_EQ(std::get<0>(inTurn), c.status);
    if (c.breakAtPoll == 0) {
      // Compared as wholes: a message of their differences would take long.
      EXPECT_EQ(std::get<0>(inParts), std::get<0>(inTurn));
      EXPECT_TRUE(std::get<1>(inParts) == std::get<1>(inTurn)) << "the files differ";
      EXPECT_EQ(std::get<2>(inParts), std::get<2>(inTurn));
      EXPECT_TRUE(std::get<3>(inParts) == std::get<3>(inTurn)) << "the screens differ";
      EXPECT_EQ(std::get<4>(inParts), std::get<4>(inTurn));
    } else {
      // The break comes at another step, but it leaves the module as it was
      // and whole lines of the work file.
      EXPECT_EQ(std::get<0>(inParts), std::get<0>(inTurn));
      const auto& files = std::get<1>(inParts);
      EXPECT_EQ(files.at("P.BAS"), c.module);
      EXPECT_EQ(files.count("P.BAK"), 0u);
      const std::string& work = files.at("P.@$@");
      const std::string whole = FormatModuleText(c.module, FormatSettings{});
      EXPECT_LT(work.size(), whole.size());
      EXPECT_EQ(whole.compare(0, work.size(), work), 0);
      EXPECT_TRUE(work.empty() || work.back() == '\n');
    }
  }
}

}  // namespace
}  // namespace tavlo
