// Modules laid out by hand in the habits of today's BASIC projects (four
// spaces with CASE indented, TABs with CASE at SELECT's column, numbered
// lines): the modern style, given the habit, keeps nearly every line as
// written, changes no code and adds no marker.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/format_module.h"
#include "engine/line_loop.h"
#include "lsp/document_format.h"
#include "lsp/editor_lines.h"
#include "binary_runner.h"

namespace tavlo {
namespace {

struct Habit {
  const char* file;
  Dialect dialect;
  bool tabs;
  bool caseIndent;
};

constexpr Habit kHabits[] = {
    {"qb64_spaces.bas", Dialect::Qb64, false, true},
    {"fb_tabs.bas", Dialect::Fb, true, false},
    {"gwbasic_numbers.bas", Dialect::Qb, false, false},
};

FormatSettings SettingsOf(const Habit& habit) {
  FormatSettings settings;
  settings.style = Style::Modern;
  settings.indent = 4;
  settings.dialect = habit.dialect;
  settings.indentWithTabs = habit.tabs;
  settings.caseIndent = habit.caseIndent;
  return settings;
}

// How many lines of `out` stand, at the same place, as in `source`; and the
// lines of `source`.
std::pair<std::size_t, std::size_t> LinesKept(const std::string& source, const std::string& out) {
  const std::vector<std::string_view> in = EditorLines(source);
  const std::vector<std::string_view> made = EditorLines(out);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < in.size() && i < made.size(); ++i) kept += in[i] == made[i] ? 1 : 0;
  return {kept, in.size()};
}

TEST(ModernHabitsTest, TheModernStyleKeepsTheLinesOfHandLaidOutModules) {
  std::size_t kept = 0, lines = 0;
  for (const Habit& habit : kHabits) {
    SCOPED_TRACE(habit.file);
    const std::string source = testing_support::ReadFile(std::string(TAVLO_TEST_DATA) + "/modern/" + habit.file);
    ASSERT_FALSE(source.empty());
    const FormatSettings settings = SettingsOf(habit);
    const std::string out = FormatModuleText(source, settings);
    EXPECT_EQ(out.find(kNestingMarker), std::string::npos);
    EXPECT_EQ(FormatModuleText(out, settings), out);
    const DocumentFormat document = FormatDocument(source, settings, std::size_t{1} << 24);
    EXPECT_TRUE(document.formatted);
    EXPECT_TRUE(document.problems.empty());
    const auto [moduleKept, moduleLines] = LinesKept(source, out);
    std::cout << habit.file << ": " << moduleKept << " of " << moduleLines << " lines kept\n";
    EXPECT_GE(moduleKept * 100, moduleLines * 95);
    kept += moduleKept;
    lines += moduleLines;
  }
  std::cout << "in all: " << kept << " of " << lines << " lines kept\n";
  EXPECT_GE(kept * 100, lines * 95);
}

TEST(ModernHabitsTest, TheOtherHabitMovesTheLinesItDoesNotShare) {
  // The same modules given the other project's habit: the share is the
  // measure of the habit, not of a layout left alone.
  for (const Habit& habit : kHabits) {
    if (habit.dialect == Dialect::Qb) continue;
    SCOPED_TRACE(habit.file);
    const std::string source = testing_support::ReadFile(std::string(TAVLO_TEST_DATA) + "/modern/" + habit.file);
    FormatSettings other = SettingsOf(habit);
    other.indentWithTabs = !habit.tabs;
    other.caseIndent = !habit.caseIndent;
    const auto [kept, lines] = LinesKept(source, FormatModuleText(source, other));
    EXPECT_LT(kept * 100, lines * 70);
  }
}

}  // namespace
}  // namespace tavlo
