// The front ends on the fakes, with a cut that loses the last digit of a
// statement's code (seams/broken_cut.cc): the output guard keeps what it
// refuses from every module and from standard output.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fake_platform.h"
#include "module_with_one_digit.h"
#include "parallel/parts_plan.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

TEST(InPlaceGuardTest, AFaultOfTheCutLeavesTheModuleAndRemovesTheWorkFile) {
  struct Case {
    std::string name;
    Words arguments;
  };
  const Case cases[] = {{"P.BAS", {"p"}}, {"prog.bas", {"PROG.TXT"}}};
  const std::string source = "' header\r\nFOR i = 1 TO 3\r\nNEXT\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    f.files.files = {{c.name, source}, {"P.BAK", "old backup"}};
    EXPECT_EQ(f.Run(c.arguments), 2);
    EXPECT_EQ(f.files.files, (Files{{c.name, source}, {"P.BAK", "old backup"}}));
    for (const std::string& entry : f.files.log) {
      EXPECT_FALSE(entry.starts_with("rename") || entry.starts_with("sync ")) << entry;
    }
    EXPECT_EQ(f.files.log.back(), "unlink " + std::string(c.name == "P.BAS" ? "P.@$@" : "PROG.@$@"));
    EXPECT_TRUE(f.console.out.ends_with("\nTAVLO found a fault in its own output at line 2; " + c.name +
                                        " is unchanged\n"))
        << f.console.out;
  }
}

// On one processor the loop's own thread checks and writes each stretch, on
// two a thread of its own: a fault is refused alike, leaving the same files,
// file operations, screen and status.
TEST(InPlaceGuardTest, AFaultIsRefusedOnOneProcessorAsOnTwo) {
  const std::string module = ModuleWithOneDigitAt(2000, 3000);
  auto run = [&](std::size_t processors) {
    FakePlatform f;
    f.processors = processors;
    f.files.files = {{"P.BAS", module}};
    const int status = f.Run({"p"});
    return std::make_tuple(status, f.files.files, f.files.log, f.console.out);
  };
  const auto one = run(1);
  const auto two = run(2);
  EXPECT_EQ(std::get<0>(one), 2);
  EXPECT_EQ(std::get<0>(two), 2);
  EXPECT_TRUE(std::get<1>(one) == (Files{{"P.BAS", module}})) << "the files changed";
  EXPECT_TRUE(std::get<1>(one) == std::get<1>(two)) << "the files differ";
  EXPECT_EQ(std::get<2>(one), std::get<2>(two));
  EXPECT_TRUE(std::get<3>(one) == std::get<3>(two)) << "the screens differ";
}

// A module large enough to go in parts, on processors enough for them, with
// one line deep inside that the cut breaks: the module stays as it was.
TEST(InPlaceGuardTest, AFaultInOnePartLeavesTheModule) {
  const std::string module = ModuleWithOneDigitAt(6000, 16000);
  constexpr std::size_t kProcessors = 8;
  ASSERT_NE(PlanParts(kProcessors, module.size()).workers, 0u);
  FakePlatform f;
  f.processors = kProcessors;
  f.files.readAtOffsets = true;
  f.files.files = {{"P.BAS", module}};
  EXPECT_EQ(f.Run({"p"}), 2);
  EXPECT_EQ(f.files.streamReads, 0u) << "the module was read as a stream, not in parts";
  EXPECT_TRUE(f.files.files == (Files{{"P.BAS", module}})) << "the files changed";
  for (const std::string& entry : f.files.log) {
    EXPECT_FALSE(entry.starts_with("rename") || entry.starts_with("sync ")) << entry;
  }
  EXPECT_TRUE(f.console.out.ends_with("\nTAVLO found a fault in its own output at line 6000; P.BAS is unchanged\n"));
}

TEST(FilterTest, AFaultOfTheCutWritesNothing) {
  FakePlatform f;
  f.files.stdinText = "' header\r\nFOR i = 1 TO 3\r\nNEXT\r\n";
  EXPECT_EQ(f.Run({"-"}), 2);
  EXPECT_EQ(f.console.out, "");
  EXPECT_EQ(f.console.err, "TAVLO found a fault in its own output at line 2; the module is unchanged\n");
}

TEST(CheckModeTest, AFaultOfTheCutIsAnError) {
  const Files modules = {{"A.BAS", "' no digits\r\nx = 1\r\n"}, {"B.BAS", "y = z\r\n"}};
  FakePlatform check;
  check.files.files = modules;
  EXPECT_EQ(check.Run({"--check", "A.BAS", "B.BAS"}), 2);
  EXPECT_EQ(check.console.out, "B.BAS\n1 of 1 module would change, 1 error\n");
  EXPECT_EQ(check.console.err, "tavlo: TAVLO found a fault in its own output at line 2; A.BAS is unchanged\n");
  // --write puts the sound module in its place and leaves the other.
  FakePlatform write;
  write.files.files = modules;
  EXPECT_EQ(write.Run({"--write", "A.BAS", "B.BAS"}), 2);
  EXPECT_EQ(write.files.files, (Files{{"A.BAS", modules.at("A.BAS")},
                                      {"B.BAS", "        y = z\r\n"}}));
  EXPECT_EQ(write.console.err, "tavlo: TAVLO found a fault in its own output at line 2; A.BAS is unchanged\n");
}

}  // namespace
}  // namespace tavlo
