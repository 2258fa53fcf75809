#include "cli/in_place.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "broken_layout.h"
#include "engine/format_module.h"
#include "fake_platform.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;
using Fakes = FakePlatform;

TEST(InPlaceGuardTest, AFaultOfTheLayoutLeavesTheModuleAndRemovesTheWorkFile) {
  struct Case {
    std::string name;
    Words arguments;
  };
  const Case cases[] = {{"P.BAS", {"p"}}, {"prog.bas", {"PROG.TXT"}}};
  const std::string source = "' header\r\nFOR i = 1 TO 3\r\nNEXT\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.files.files = {{c.name, source}, {"P.BAK", "old backup"}};
    EXPECT_EQ(f.Run(c.arguments, LayoutLosingALastDigit), 2);
    EXPECT_EQ(f.files.files, (std::map<std::string, std::string>{{c.name, source}, {"P.BAK", "old backup"}}));
    for (const std::string& entry : f.files.log) {
      EXPECT_FALSE(entry.starts_with("rename") || entry.starts_with("sync ")) << entry;
    }
    EXPECT_EQ(f.files.log.back(), "unlink " + std::string(c.name == "P.BAS" ? "P.@$@" : "PROG.@$@"));
    EXPECT_TRUE(f.console.out.ends_with("\nTAVLO found a fault in its own output at line 2; " + c.name +
                                        " is unchanged\n"))
        << f.console.out;
  }
}

TEST(InPlaceGuardTest, SoundOutputIsRenamedAsBefore) {
  Fakes f;
  const std::string source = "' header\r\nFOR i = 1 TO 3\r\nNEXT\r\n";
  f.files.files = {{"P.BAS", source}};
  EXPECT_EQ(f.Run({"p"}), 0);
  EXPECT_EQ(f.files.files,
            (std::map<std::string, std::string>{{"P.BAS", FormatModuleText(source, {})}, {"P.BAK", source}}));
}

}  // namespace
}  // namespace tavlo
