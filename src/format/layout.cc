/*
 * Works out how many blanks a statement gets before its code and before its comment, and
 * translates setting names to values and back. PlanLayout finds the statement's kind and the
 * blocks it closes, PlanLayoutAs takes both from its caller, and the two share PlanAs for the
 * arithmetic. The caller's `level` carries the nesting from one statement to the next, so
 * statements must be planned in order with the same variable.
 */
#include "format/layout.h"

#include <algorithm>

#include "text/numeric_value.h"

namespace tavlo {
namespace {

// Plain code stands one level deeper than a closing or middle statement. With a first tab of 5 and
// an indent of 3, from level 0: FOR raises the level to 1 and gets 5 + 3 = 8 spaces, the body gets
// 5 + 6 = 11, and NEXT gets 8 and lowers the level to 0.
inline LayoutPlan PlanAs(StatementKind kind, int closes, std::string_view code, std::string_view comment,
                         const FormatSettings& settings, std::int16_t& level) {
  const int firstTab = settings.firstTab;
  const int indent = settings.indent;
  LayoutPlan plan;
  // The length of the line so far, checked as each piece is added so that
  // the first piece that breaks a bound is the one that fails.
  std::size_t length = 0;
  // The length is checked before the count is cast, so a negative count fails there and never
  // reaches the unsigned sum.
  auto addSpaces = [&](std::size_t& blanks, long count) {
    length = LengthWithSpaces(length, count);
    blanks += static_cast<std::size_t>(count);
  };
  // Spaces for the first tab and then for the nesting, before the code.
  auto indentBy = [&](long nesting) {
    // Two additions, not one sum: a first tab of -1 must fail even where a nesting of 3 would make
    // the total positive.
    addSpaces(plan.before, firstTab);
    addSpaces(plan.before, nesting);
  };
  if (!code.empty()) {
    switch (kind) {
      case StatementKind::Middle:
        indentBy(Wrap(indent * level));
        length = LengthWith(length, code.size());
        break;
      case StatementKind::Close:
        indentBy(Wrap(indent * level));
        length = LengthWith(length, code.size());
        // Lowered after the line is planned, so the closer lines up with its opener; Open raises
        // the level first for the same reason.
        level = Wrap(level - closes);
        break;
      case StatementKind::Plain:
        // The level wraps before it is multiplied and the product wraps again, the same steps
        // PlanLayoutInline takes.
        indentBy(Wrap(Wrap(level + 1) * indent));
        length = LengthWith(length, code.size());
        break;
      case StatementKind::Open:
        level = Wrap(level + 1);
        indentBy(Wrap(indent * level));
        length = LengthWith(length, code.size());
        break;
      case StatementKind::Label:
        // No first tab and no nesting, so a comment's column counts from the label: "Start:" has 6
        // bytes and gets 10 spaces.
        length = LengthWith(length, code.size());
        break;
    }
    // The code never starts with a blank, so this line is not all spaces.
    if (!comment.empty()) addSpaces(plan.after, 16 - static_cast<long>(length % 16));
  } else {
    // Without code the line gets two spaces past the level: 5 + 0 + 2 = 7 at level 0, 10 at level
    // 1.
    indentBy(Wrap(Wrap(indent * level) + 2));
  }
  // Called for its check alone: a comment that makes the line too long fails here.
  LengthWith(length, comment.size());
  return plan;
}

}  // namespace

LayoutPlan PlanLayoutAs(StatementKind kind, int closes, std::string_view code, std::string_view comment,
                        const FormatSettings& settings, std::int16_t& level) {
  return PlanAs(kind, closes, code, comment, settings, level);
}

std::optional<Style> StyleNamed(std::string_view name) {
  if (EqualsUpper(name, "CLASSIC")) return Style::Classic;
  if (EqualsUpper(name, "MODERN")) return Style::Modern;
  return std::nullopt;
}

std::optional<bool> IndentWithTabsNamed(std::string_view name) {
  if (EqualsUpper(name, "TAB")) return true;
  if (EqualsUpper(name, "SPACE")) return false;
  return std::nullopt;
}

std::optional<KeywordCase> KeywordCaseNamed(std::string_view name) {
  if (EqualsUpper(name, "KEEP")) return KeywordCase::Keep;
  if (EqualsUpper(name, "UPPER")) return KeywordCase::Upper;
  if (EqualsUpper(name, "LOWER")) return KeywordCase::Lower;
  if (EqualsUpper(name, "MIXED")) return KeywordCase::Mixed;
  return std::nullopt;
}

std::string_view StyleName(Style style) { return style == Style::Modern ? "modern" : "classic"; }

std::string_view KeywordCaseName(KeywordCase keywordCase) {
  switch (keywordCase) {
    case KeywordCase::Upper:
      return "upper";
    case KeywordCase::Lower:
      return "lower";
    case KeywordCase::Mixed:
      return "mixed";
    // Leaves the switch for the shared return, which also serves a value outside the enum.
    case KeywordCase::Keep:
      break;
  }
  return "keep";
}

std::optional<bool> SwitchNamed(std::string_view name) {
  if (EqualsUpper(name, "TRUE")) return true;
  if (EqualsUpper(name, "FALSE")) return false;
  return std::nullopt;
}

int BlocksClosed(std::string_view code) {
  // NEXT j, i closes one loop per variable.
  if (!EqualsUpper(KeywordOf(code), "NEXT")) return 1;
  return 1 + static_cast<int>(std::count(code.begin(), code.end(), ','));
}

LayoutPlan PlanLayout(std::string_view code, std::string_view comment, std::string_view firstWord,
                      const FormatSettings& settings, std::int16_t& level) {
  StatementKind kind = StatementKind::Plain;
  if (!firstWord.empty()) ClassifyStatement(code, firstWord, kind);
  // The commas are counted for a Close alone; the other kinds do not read `closes`.
  return PlanAs(kind, kind == StatementKind::Close ? BlocksClosed(code) : 1, code, comment, settings, level);
}

}  // namespace tavlo
