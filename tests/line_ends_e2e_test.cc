// Modules of mixed line ends and of continued lines that run into markers,
// through every form of the real binary: a second run changes nothing, and
// the forms agree on the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/line_loop.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kBinary = TAVLO_BINARY;
const std::string kMarker(kNestingMarker);

struct Case {
  std::string name;
  std::string dialect;  // "qb", "qb64" or "fb"
  std::string source;
  std::string want;  // the filter's output, when it is known to the byte; empty otherwise
};

const Case kCases[] = {
    {"a lone CR at the end of a LF module", "qb", "PRINT 1\nPRINT 2\r",
     "        PRINT 1\n        PRINT 2\n"},
    {"a lone CR that a cut leaves last in a line", "qb", "A\nPRINT 1\r:PRINT 2\n",
     "        A\n        PRINT 1\r \n        PRINT 2\n"},
    {"a lone CR before trailing blanks", "qb64", "x = 1\nPRINT 1\r   \n", "        x = 1\n        PRINT 1\r \n"},
    {"a lone LF before a blank in a CR LF module", "qb", "\rE\n ", "       \r\n        E\n \r\n"},
    {"a LF that a cut leaves last in a line", "fb", "x = 1\r\ny\n: z\r\n",
     "        x = 1\r\n        y\n \r\n        z\r\n"},
    {"an old marker first, then a line holding a lone CR", "qb", kMarker + "\nA\rB\n",
     kMarker + "\n        A\rB\n"},
    {"an old marker first, then a line holding a lone LF", "qb64", kMarker + "\r\nA\nB\r\n",
     kMarker + "\r\n        A\nB\r\n"},
    {"an old marker first, then a line whose lone LF the first line written leaves out", "qb",
     kMarker + "\rAgain: \nx\r", "Again:\r\n        \nx\r\n"},
    {"a marker after a continued line stays (qb64)", "qb64", "PRINT \"a\"; _\n" + kMarker + "\nPRINT \"b\"\n",
     "        PRINT \"a\"; _\n" + kMarker + "\n        PRINT \"b\"\n"},
    {"a marker after a continued line stays (fb)", "fb", "Print \"a\"; _\r\n" + kMarker + "\r\nPrint \"b\"\r\n",
     "        Print \"a\"; _\r\n" + kMarker + "\r\n        Print \"b\"\r\n"},
    {"no marker after a continued line at the end", "qb64", "FOR i=1 TO 2 _\n", "        FOR i=1 TO 2 _\n"},
    {"no marker after a lone _ at the end", "fb", "For i = 1 To 2: _\n", "        For i = 1 To 2\n           _\n"},
    {"mixed line ends with blocks", "qb", "FOR i = 1 TO 2\n\rPRINT i\r\nNEXT\rx = 1\n", ""},
    {"lone CRs everywhere", "fb", "\n\r\r \r:\r'\r\n\r", ""},
    {"lone LFs everywhere", "qb64", "\r\n\n \n:\n'\n\r\n", ""},
};

// The filter's output for `source`.
std::string Filter(const TempDir& dir, const std::string& dialect, const std::string& source) {
  const RunResult r = RunBinary(kBinary, {"--dialect", dialect, "-"}, dir.path(), source);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(LineEndsE2eTest, ASecondRunChangesNothingInEveryForm) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The filter, twice.
    const std::string once = Filter(dir, c.dialect, c.source);
    if (!c.want.empty()) {
      EXPECT_EQ(once, c.want);
    }
    EXPECT_EQ(Filter(dir, c.dialect, once), once);

    // --write puts the filter's bytes in place; then --check and --diff find
    // nothing to change, and a second --write writes nothing.
    dir.Write("m.bas", c.source);
    RunResult r = RunBinary(kBinary, {"--write", "--dialect", c.dialect, "m.bas"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "m.bas"), once);
    r = RunBinary(kBinary, {"--check", "--dialect", c.dialect, "m.bas"}, dir.path());
    // Laid out as it should be, it still fails the check of its nesting.
    EXPECT_EQ(r.status, r.err.empty() ? 0 : 1) << r.out << r.err;
    EXPECT_EQ(r.out, "0 of 1 module would change\n");
    r = RunBinary(kBinary, {"--diff", "--dialect", c.dialect, "m.bas"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 of 1 module would change\n");
    r = RunBinary(kBinary, {"--write", "--dialect", c.dialect, "m.bas"}, dir.path());
    EXPECT_EQ(r.out, "0 of 1 module re-indented\n");

    // The first form reads QuickBASIC: run twice in place, it writes the
    // filter's bytes and then the same again.
    if (c.dialect == "qb") {
      dir.Write("P.BAS", c.source);
      r = RunBinary(kBinary, {"P"}, dir.path());
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(ReadFile(dir / "P.BAS"), once);
      r = RunBinary(kBinary, {"P"}, dir.path());
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(ReadFile(dir / "P.BAS"), once);
    }
  }
}

}  // namespace
}  // namespace tavlo
