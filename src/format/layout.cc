#include "format/layout.h"

#include <algorithm>

#include "format/code_comment.h"

namespace tavlo {
namespace {

// The arithmetic of the settings and the level is 16-bit and wraps.
std::int16_t Wrap(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

void LayoutStatement(std::string_view statement, const FormatSettings& settings, std::int16_t& level, Text& out) {
  const CodeAndComment parts = SplitCode(statement);
  const std::string_view firstWord = FirstWordOf(parts.code);
  const int firstTab = settings.firstTab;
  const int indent = settings.indent;
  out.clear();
  if (!firstWord.empty()) {
    StatementKind kind = StatementKind::Plain;
    ClassifyStatement(parts.code, firstWord, kind);
    switch (kind) {
      case StatementKind::Middle:
        AppendSpaces(out, firstTab);
        AppendSpaces(out, Wrap(indent * level));
        Append(out, parts.code);
        break;
      case StatementKind::Close: {
        AppendSpaces(out, firstTab);
        AppendSpaces(out, Wrap(indent * level));
        Append(out, parts.code);
        // NEXT j, i closes one loop per variable.
        int closed = 1;
        if (EqualsUpper(firstWord, "NEXT")) {
          closed += static_cast<int>(std::count(parts.code.begin(), parts.code.end(), ','));
        }
        level = Wrap(level - closed);
        break;
      }
      case StatementKind::Plain:
        AppendSpaces(out, firstTab);
        AppendSpaces(out, Wrap(Wrap(level + 1) * indent));
        Append(out, parts.code);
        break;
      case StatementKind::Open:
        level = Wrap(level + 1);
        AppendSpaces(out, firstTab);
        AppendSpaces(out, Wrap(indent * level));
        Append(out, parts.code);
        break;
      case StatementKind::Label:
        Append(out, parts.code);
        break;
    }
    // The code never starts with a blank, so this line is not all spaces.
    if (!parts.comment.empty()) AppendSpaces(out, 16 - static_cast<long>(out.size() % 16));
  } else {
    AppendSpaces(out, firstTab);
    AppendSpaces(out, Wrap(Wrap(indent * level) + 2));
  }
  Append(out, parts.comment);
}

void LayoutStatement(Text& statement, const FormatSettings& settings, std::int16_t& level) {
  Text out;
  LayoutStatement(statement, settings, level, out);
  statement.swap(out);
}

}  // namespace tavlo
