// Runs a tavlo built on a statement cut that loses the last digit of a
// statement's code (tavlo_broken_cut), to show end to end that the output
// guard keeps such output from a module and from an editor.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "binary_runner.h"

namespace tavlo {
namespace {

using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Files = std::map<std::string, std::string>;

const std::string kBroken = TAVLO_BROKEN_BINARY;
const std::string kBinary = TAVLO_BINARY;
const std::string kSource = "' inventory\r\nFOR i = 1 TO 3\r\nNEXT\r\n";

TEST(OutputGuardE2eTest, InPlaceRunKeepsTheModule) {
  TempDir dir;
  dir.Write("prog.bas", kSource);
  dir.Write("PROG.BAK", "older backup");
  RunResult r = RunBinary(kBroken, {"prog"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.ends_with("\nTAVLO found a fault in its own output at line 2; prog.bas is unchanged\n")) << r.out;
  EXPECT_EQ(dir.Files(), (Files{{"prog.bas", kSource}, {"PROG.BAK", "older backup"}}));

  // The same module through the real binary is re-indented as usual.
  r = RunBinary(kBinary, {"prog"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"prog.bas", "' inventory\r\n        FOR i = 1 TO 3\r\n        NEXT\r\n"},
                                {"PROG.BAK", kSource}}));
}

TEST(OutputGuardE2eTest, FilterWritesNothing) {
  TempDir dir;
  RunResult r = RunBinary(kBroken, {"-"}, dir.path(), kSource);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "TAVLO found a fault in its own output at line 2; the module is unchanged\n");
  // Output that loses nothing passes the same build.
  r = RunBinary(kBroken, {"-"}, dir.path(), "' none\r\nPRINT\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "' none\r\n        PRINT\r\n");
}

}  // namespace
}  // namespace tavlo
