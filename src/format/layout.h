#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/classify.h"
#include "format/code_comment.h"
#include "format/dialect.h"
#include "text/bounded_text.h"
#include "text/text.h"

namespace tavlo {

/// The two numbers of the command line: the spaces before every indented
/// statement and the spaces per level of nesting; and the dialect the
/// module is read in.
struct FormatSettings {
  std::int16_t firstTab = 5;
  std::int16_t indent = 3;
  Dialect dialect = Dialect::Qb;
};

/// Lays one statement out as an output line into `out` (which it replaces):
/// code indented for `level` as its kind says, `level` moved by the kind
/// (a NEXT with n commas closes n + 1 loops), a comment behind code put at the
/// next multiple of 16 columns. All counts are 16-bit and wrap; a negative
/// count or a line over 32767 bytes is "Illegal function call". With the
/// default settings "x = 1 ' c" at level 0 gives 8 spaces, "x = 1", 3 spaces
/// and "' c". Returns the number of spaces `out` begins with (8 here).
std::size_t LayoutStatement(std::string_view statement, const FormatSettings& settings, std::int16_t& level,
                            Text& out);

/// The same for a statement already split by SplitCode into `parts`.
std::size_t LayoutStatement(const CodeAndComment& parts, const FormatSettings& settings, std::int16_t& level,
                            Text& out);

/// The same, changing `statement` in place.
void LayoutStatement(Text& statement, const FormatSettings& settings, std::int16_t& level);

/// The blanks LayoutStatement puts before a statement's code and between its
/// code and its comment.
struct LayoutPlan {
  std::size_t before = 0;
  std::size_t after = 0;
};

/// What LayoutStatement makes of a statement already cut into its trimmed
/// `code` and `comment` (`firstWord` is the code up to its first space): the
/// blanks around the code, with the same errors and the same change of
/// `level`, without building the line. The laid-out line is `before` spaces,
/// the code, `after` spaces and the comment.
LayoutPlan PlanLayout(std::string_view code, std::string_view comment, std::string_view firstWord,
                      const FormatSettings& settings, std::int16_t& level);

/// The same, with the common statement planned inline: plain code and no
/// comment, where no count can be negative and no line too long.
inline LayoutPlan PlanLayoutInline(std::string_view code, std::string_view comment, std::string_view firstWord,
                                   const FormatSettings& settings, std::int16_t& level) {
  if (comment.empty() && IsPlainAtOnce(code, firstWord)) {
    const auto nesting = static_cast<std::int16_t>(static_cast<std::int16_t>(level + 1) * settings.indent);
    if (settings.firstTab >= 0 && nesting >= 0 &&
        static_cast<std::size_t>(settings.firstTab) + static_cast<std::size_t>(nesting) + code.size() <= kMaxText) {
      return LayoutPlan{static_cast<std::size_t>(settings.firstTab) + static_cast<std::size_t>(nesting), 0};
    }
  }
  return PlanLayout(code, comment, firstWord, settings, level);
}

/// The same for a statement whose kind is known already: a Close ends
/// `closes` blocks. An empty `code` is a statement without code whatever
/// the kind.
LayoutPlan PlanLayoutAs(StatementKind kind, int closes, std::string_view code, std::string_view comment,
                        const FormatSettings& settings, std::int16_t& level);

/// The blocks a closing statement ends: one, or for NEXT one more for each
/// comma ("NEXT j, i" ends two).
int BlocksClosed(std::string_view code);

}  // namespace tavlo
