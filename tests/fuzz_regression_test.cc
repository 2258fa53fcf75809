// The inputs kept under tests/data/fuzz/ once made the whole-module fuzz
// target fail; each is run here as the target runs it, and checked for the
// outcome it must have.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/format_module.h"
#include "engine/guarded_format.h"
#include "fuzz/fuzz_input.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

const std::string kFuzzData = std::string(TAVLO_TEST_DATA) + "/fuzz";

std::vector<std::string> FuzzFixtures() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kFuzzData.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 5 && name.substr(name.size() - 5) == ".fuzz") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the fuzz target does with an input in `dialect`: format it, and
// format the result again, which must change nothing. Returns the first
// result, or nullopt after a run-time error.
std::optional<std::string> AsTheTargetRuns(const std::string& bytes, Dialect dialect = Dialect::Qb,
                                           std::optional<Style> style = std::nullopt) {
  auto input = ReadModuleFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!input) return std::nullopt;
  input->settings.dialect = dialect;
  if (style) input->settings.style = *style;
  try {
    std::string once = FormatModuleText(input->module, input->settings);
    EXPECT_EQ(FormatModuleText(once, input->settings), once);
    return once;
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

TEST(FuzzRegressionTest, EveryKeptInputEndsNormally) {
  const std::vector<std::string> names = FuzzFixtures();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string bytes = testing_support::ReadFile(kFuzzData + "/" + name);
    for (const Dialect dialect : {Dialect::Qb, Dialect::Qb64, Dialect::Fb}) {
      for (const Style style : {Style::Classic, Style::Modern}) {
        EXPECT_NO_THROW(AsTheTargetRuns(bytes, dialect, style));  // nothing but a run-time error may end it
      }
    }
  }
}

// A block comment that holds a line " + ": written as it stands, it looks
// like a line-number line, which the guard once refused as a fault.
TEST(FuzzRegressionTest, ABlockCommentLineThatLooksLikeALineNumberPassesTheGuard) {
  const std::string bytes = testing_support::ReadFile(kFuzzData + "/BLOCK-COMMENT-PLUS.fuzz");
  const std::string module = bytes.substr(4);
  for (const char* dialect : {"qb64", "fb"}) {
    SCOPED_TRACE(dialect);
    const testing_support::RunResult r = testing_support::RunBinary(TAVLO_BINARY, {"--dialect", dialect, "-"}, "/", module);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("fault"), std::string::npos) << r.err;
  }
  const testing_support::RunResult off =
      testing_support::RunBinary(TAVLO_BINARY, {"-"}, "/", "' tavlo: off\r\n + \r\n 012 \r\n' tavlo: on\r\n");
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(off.out, "' tavlo: off\r\n + \r\n 012 \r\n' tavlo: on\r\n");
}

// Line numbers written against what follows them ("0003#include", "10
// REM", "#IF 0T") in FreeBASIC under a keyword case: the guard once read a
// "#" statement after a number otherwise than the loop cuts it, and found
// a fault in keywords the caser had rightly recased.
TEST(FuzzRegressionTest, KeywordsRecasedAfterLineNumbersPassTheGuard) {
  const std::string bytes = testing_support::ReadFile(kFuzzData + "/KEYWORD-CASE-AFTER-NUMBERS.fuzz");
  auto input = ReadModuleFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(input);
  for (const KeywordCase keywordCase : {KeywordCase::Upper, KeywordCase::Lower, KeywordCase::Mixed}) {
    FormatSettings settings = input->settings;
    settings.dialect = Dialect::Fb;
    settings.keywordCase = keywordCase;
    BytesInput module(input->module);
    SilentSpeaker speaker;
    NoBreakTrap noBreak;
    std::string out;
    EXPECT_EQ(FormatGuarded(module, settings, speaker, noBreak, out).faultLine, 0u);
    EXPECT_EQ(out, FormatModuleText(input->module, settings));
    EXPECT_EQ(FormatModuleText(out, settings), out);
  }
}

TEST(FuzzRegressionTest, ARowOfLineNumbersGivesALineForEach) {
  // 16,379 line numbers in one statement: each goes on a line of its own.
  // Laying out the rest again after every number once took time in the
  // square of the statement's length (seconds for this line, a timeout of
  // the fuzz target).
  const std::optional<std::string> once = AsTheTargetRuns(testing_support::ReadFile(kFuzzData + "/NUMBER-ROW.fuzz"));
  ASSERT_TRUE(once);
  std::string want;
  for (int i = 0; i < 16379; ++i) want += " 1 \r\n";
  EXPECT_EQ(*once, want);
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

TEST(FuzzRegressionTest, ANegativeFirstTabPicksTheModernStyle) {
  struct Case {
    std::string bytes;
    Style style;
    bool tabs, caseIndent, labelIndent;
  };
  const Case cases[] = {
      {std::string("\x08\x00\x02\x00x", 5), Style::Classic, false, false, false},
      {std::string("\x00\x00\x02\x00x", 5), Style::Classic, false, false, false},
      {std::string("\xff\xff\x02\x00x", 5), Style::Modern, true, true, true},
      {std::string("\xfe\xff\x02\x00x", 5), Style::Modern, false, true, true},
      {std::string("\xf9\xff\x02\x00x", 5), Style::Modern, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto input = ReadModuleFuzzInput(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->settings.style, c.style);
    EXPECT_EQ(input->settings.indentWithTabs, c.tabs);
    EXPECT_EQ(input->settings.caseIndent, c.caseIndent);
    EXPECT_EQ(input->settings.labelIndent, c.labelIndent);
    EXPECT_EQ(input->settings.indent, 2);
    EXPECT_EQ(input->module, "x");
  }
}

}  // namespace
}  // namespace tavlo
