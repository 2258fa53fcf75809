// Formatting in parts with a cut that loses the last digit of a statement's
// code (seams/broken_cut.cc): the part that holds the broken line is caught
// at that line, however the module is cut and formatted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/open_files.h"
#include "fake_platform.h"
#include "module_with_one_digit.h"
#include "parallel/format_in_parts.h"
#include "parallel/parts_plan.h"
#include "platform/in_memory.h"

namespace tavlo {
namespace {

// The fault line FormatInParts reports for `module` with `plan`.
std::size_t FaultLineInParts(const std::string& module, const PartsPlan& plan) {
  FakePlatform f;
  OpenFiles files;
  files.work = f.files.CreateWork("P.@$@", FileStamp{});
  const BytesAtOffsets file(module);
  NoBreakTrap noBreak;
  const LineEnds lineEnds = LineEnds::CrLf;  // the writing thread keeps a reference to it
  GuardedEnd end;
  {
    WriteBehind behind(f.console, files, f.speaker, lineEnds);
    behind.LeaveGuardToCaller();
    end = FormatInParts(file, lineEnds, behind, FormatSettings{}, noBreak, plan);
    behind.Finish();
  }
  EXPECT_EQ(end.end, LoopEnd::Finished);
  return end.faultLine;
}

TEST(FormatInPartsGuardTest, ABrokenPartIsCaughtAtItsLine) {
  constexpr std::size_t kLines = 16000;
  const std::string sound = ModuleWithOneDigitAt(0, kLines);
  const PartsPlan planned = PlanParts(8, sound.size());
  ASSERT_NE(planned.workers, 0u);
  PartsPlan inTurn;  // no workers: every part in its turn
  inTurn.partSize = 1000;
  inTurn.workers = 0;
  PartsPlan tooLarge = planned;  // formatted ahead, but no part fits its buffer
  tooLarge.outputCap = 10;
  PartsPlan small;
  small.partSize = 100;
  small.workers = 3;
  small.inFlight = 2;
  const std::vector<PartsPlan> plans = {planned, inTurn, tooLarge, small};
  for (const PartsPlan& plan : plans) {
    SCOPED_TRACE("parts of " + std::to_string(plan.partSize) + " bytes, " + std::to_string(plan.workers) +
                 " workers, cap " + std::to_string(plan.outputCap));
    EXPECT_EQ(FaultLineInParts(sound, plan), 0u);
    for (const std::size_t line : {std::size_t{1}, std::size_t{7001}, kLines}) {
      SCOPED_TRACE("the digit on line " + std::to_string(line));
      EXPECT_EQ(FaultLineInParts(ModuleWithOneDigitAt(line, kLines), plan), line);
    }
  }
}

}  // namespace
}  // namespace tavlo
