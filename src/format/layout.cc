#include "format/layout.h"

#include <algorithm>

namespace tavlo {
namespace {

// The arithmetic of the settings and the level is 16-bit and wraps.
std::int16_t Wrap(int value) { return static_cast<std::int16_t>(value); }

// Starts `out` afresh with `firstTab` and then `more` spaces, checked as two
// AppendSpaces calls would check them but filled in one go; returns their
// number.
std::size_t Indent(Text& out, long firstTab, long more) {
  const auto check = [](long count, long total) {
    if (count < 0) throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::Spaces);
    CheckTextLength(static_cast<std::size_t>(total));
  };
  check(firstTab, firstTab);
  check(more, firstTab + more);
  out.assign(static_cast<std::size_t>(firstTab + more), ' ');
  return out.size();
}

}  // namespace

std::size_t LayoutStatement(std::string_view statement, const FormatSettings& settings, std::int16_t& level,
                            Text& out) {
  return LayoutStatement(SplitCode(statement), settings, level, out);
}

std::size_t LayoutStatement(const CodeAndComment& parts, const FormatSettings& settings, std::int16_t& level,
                            Text& out) {
  const std::string_view firstWord = FirstWordOf(parts.code);
  const int firstTab = settings.firstTab;
  const int indent = settings.indent;
  out.clear();
  // The code and the comment never start with a blank, so only the
  // indentation's spaces open the line.
  std::size_t spaces = 0;
  if (!firstWord.empty()) {
    StatementKind kind = StatementKind::Plain;
    ClassifyStatement(parts.code, firstWord, kind);
    switch (kind) {
      case StatementKind::Middle:
        spaces = Indent(out, firstTab, Wrap(indent * level));
        Append(out, parts.code);
        break;
      case StatementKind::Close: {
        spaces = Indent(out, firstTab, Wrap(indent * level));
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
        spaces = Indent(out, firstTab, Wrap(Wrap(level + 1) * indent));
        Append(out, parts.code);
        break;
      case StatementKind::Open:
        level = Wrap(level + 1);
        spaces = Indent(out, firstTab, Wrap(indent * level));
        Append(out, parts.code);
        break;
      case StatementKind::Label:
        Append(out, parts.code);
        break;
    }
    if (!parts.comment.empty()) AppendSpaces(out, 16 - static_cast<long>(out.size() % 16));
  } else {
    spaces = Indent(out, firstTab, Wrap(Wrap(indent * level) + 2));
  }
  // `out` is within the bound already, so no comment leaves nothing to check.
  if (!parts.comment.empty()) Append(out, parts.comment);
  return spaces;
}

void LayoutStatement(Text& statement, const FormatSettings& settings, std::int16_t& level) {
  Text out;
  LayoutStatement(statement, settings, level, out);
  statement.swap(out);
}

}  // namespace tavlo
