#include "format/layout.h"

#include <algorithm>

namespace tavlo {
namespace {

// The arithmetic of the settings and the level is 16-bit and wraps.
std::int16_t Wrap(int value) { return static_cast<std::int16_t>(value); }

// Starts `out` afresh with `firstTab` and then `more` spaces, checked as two
// AppendSpaces calls would check them but filled in one go.
void Indent(Text& out, long firstTab, long more) {
  const auto check = [](long count, long total) {
    if (count < 0) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::Spaces);
    CheckTextLength(static_cast<std::size_t>(total));
  };
  check(firstTab, firstTab);
  check(more, firstTab + more);
  out.assign(static_cast<std::size_t>(firstTab + more), ' ');
}

}  // namespace

void LayoutStatement(std::string_view statement, const FormatSettings& settings, std::int16_t& level, Text& out) {
  LayoutStatement(SplitCode(statement), settings, level, out);
}

void LayoutStatement(const CodeAndComment& parts, const FormatSettings& settings, std::int16_t& level, Text& out) {
  const std::string_view firstWord = FirstWordOf(parts.code);
  const int firstTab = settings.firstTab;
  const int indent = settings.indent;
  out.clear();
  if (!firstWord.empty()) {
    StatementKind kind = StatementKind::Plain;
    ClassifyStatement(parts.code, firstWord, kind);
    switch (kind) {
      case StatementKind::Middle:
        Indent(out, firstTab, Wrap(indent * level));
        Append(out, parts.code);
        break;
      case StatementKind::Close: {
        Indent(out, firstTab, Wrap(indent * level));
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
        Indent(out, firstTab, Wrap(Wrap(level + 1) * indent));
        Append(out, parts.code);
        break;
      case StatementKind::Open:
        level = Wrap(level + 1);
        Indent(out, firstTab, Wrap(indent * level));
        Append(out, parts.code);
        break;
      case StatementKind::Label:
        Append(out, parts.code);
        break;
    }
    // The code never starts with a blank, so this line is not all spaces.
    if (!parts.comment.empty()) AppendSpaces(out, 16 - static_cast<long>(out.size() % 16));
  } else {
    Indent(out, firstTab, Wrap(Wrap(indent * level) + 2));
  }
  // `out` is within the bound already, so no comment leaves nothing to check.
  if (!parts.comment.empty()) Append(out, parts.comment);
}

void LayoutStatement(Text& statement, const FormatSettings& settings, std::int16_t& level) {
  Text out;
  LayoutStatement(statement, settings, level, out);
  statement.swap(out);
}

}  // namespace tavlo
