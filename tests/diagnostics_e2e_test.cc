// Where the nesting went wrong, told on standard error as "PATH:LINE:
// message" by every form of the real binary, while what it writes to
// standard output and to files stays as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/format_module.h"

namespace tavlo {
namespace {

using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kBinary = TAVLO_BINARY;

// A closer of the wrong kind on line 3, the SUB left open at the end.
const std::string kCrossed = "SUB a\r\nFOR i = 1 TO 2\r\nEND SUB\r\n";
const std::string kCrossedSays = ":3: END SUB closes FOR, opened at line 2\n";
// A closer with nothing open on line 2.
const std::string kStray = "x = 1\r\nNEXT\r\ny = 2\r\n";

TEST(DiagnosticsTest, TheFilterTellsTheLinesOfStandardInput) {
  const RunResult r = RunBinary(kBinary, {"-"}, "/", kStray);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, FormatModuleText(kStray, FormatSettings{}));
  EXPECT_EQ(r.err, "-:2: NEXT without an open block\n");

  const RunResult clean = RunBinary(kBinary, {"-"}, "/", "FOR i = 1 TO 2: NEXT\r\n");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
}

TEST(DiagnosticsTest, TheCheckTellsEachModuleInTheOrderOfTheWalk) {
  TempDir dir;
  dir.Write("A.BAS", kCrossed);
  dir.Write("B.BAS", kStray);
  dir.Write("C.BAS", "        x = 1\r\n");
  for (const std::string mode : {"--check", "--diff"}) {
    SCOPED_TRACE(mode);
    const RunResult r = RunBinary(kBinary, {mode, "--jobs", "3", "."}, dir.path());
    EXPECT_EQ(r.status, 1);  // the nesting errors make no error of the check
    EXPECT_EQ(r.err, "./A.BAS" + kCrossedSays + "./A.BAS:1: SUB is never closed\n./B.BAS:2: NEXT without an open block\n");
  }
}

TEST(DiagnosticsTest, TheRunInPlaceTellsThemOnlyOnStandardError) {
  TempDir dir;
  dir.Write("P.BAS", kCrossed);
  const RunResult r = RunBinary(kBinary, {"p"}, dir.path());
  EXPECT_EQ(r.status, 0);
  const std::string formatted = FormatModuleText(kCrossed, FormatSettings{});
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{"P.BAS", formatted}, {"P.BAK", kCrossed}}));
  EXPECT_EQ(r.err, "P.BAS" + kCrossedSays + "P.BAS:1: SUB is never closed\n");

  // Once re-indented, the markers stand in the module and nothing else is wrong.
  const RunResult again = RunBinary(kBinary, {"p"}, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "P.BAS" + kCrossedSays + "P.BAS:1: SUB is never closed\n");
}

// FreeBASIC: branches that each close the loop opened before them say
// nothing, and a later LOOP closes nothing; branches that end at different
// levels are told once, at their #endif.
TEST(DiagnosticsTest, TheCheckFollowsTheBranchesOfADialectsPreprocessor) {
  TempDir dir;
  const std::string module =
      "Do\n#if A\nLoop Until x\n#else\nLoop Until y\n#endif\nLoop\n"
      "#ifdef B\nFor i = 1 To 2\n#elseif C\nx = 1\n#else\nDo: Do\n#endif\nNext\n";
  dir.Write("F.BAS", module);
  const RunResult r = RunBinary(kBinary, {"--check", "--dialect", "fb", "F.BAS"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "F.BAS\n1 of 1 module would change\n");
  EXPECT_EQ(r.err, "F.BAS:7: LOOP without an open block\nF.BAS:14: the branches of #IFDEF at line 8 end at different levels\n");
}

}  // namespace
}  // namespace tavlo
