#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/classify.h"
#include "format/code_comment.h"
#include "format/dialect.h"
#include "text/bounded_text.h"
#include "text/text.h"

namespace tavlo {

/// How a module is laid out: `Classic` puts every statement on a line of
/// its own behind the first tab; `Modern` keeps each line whole and changes
/// only the blanks in front of it, top-level code in column 1.
enum class Style : std::uint8_t { Classic, Modern };

/// The case the dialect's keywords are written in: as they are, or all
/// upper, all lower, or each word capitalised as the dialect spells it.
enum class KeywordCase : std::uint8_t { Keep, Upper, Lower, Mixed };

/// The two numbers of the command line: the spaces before every indented
/// statement and the spaces per level of nesting; the dialect the module is
/// read in; and the layout's style with the settings that only some styles
/// read.
struct FormatSettings {
  std::int16_t firstTab = 5;
  std::int16_t indent = 3;
  Dialect dialect = Dialect::Qb;
  Style style = Style::Classic;
  /// Modern: one TAB per level in place of `indent` spaces.
  bool indentWithTabs = false;
  /// Modern: CASE one level inside its SELECT, its statements one more.
  bool caseIndent = false;
  /// Modern: a label alone on its line at the code's indentation, not in
  /// column 1.
  bool labelIndent = false;
  KeywordCase keywordCase = KeywordCase::Keep;
  /// No blanks at the end of any line (the classic style writes some on
  /// blank lines and line-number lines; the modern style never does).
  bool trimTrailingBlanks = false;
};

/// The modern style's spaces a level when no indentation is given.
inline constexpr std::int16_t kModernIndent = 4;

/// The style named `name` in any case ("classic", "modern"), if any.
std::optional<Style> StyleNamed(std::string_view name);
/// Whether the indentation style named `name` in any case indents with
/// TABs ("tab") or spaces ("space"); none for any other name.
std::optional<bool> IndentWithTabsNamed(std::string_view name);
/// The keyword case named `name` in any case ("keep", "upper", "lower",
/// "mixed"), if any.
std::optional<KeywordCase> KeywordCaseNamed(std::string_view name);
/// The names a configuration gives the style and the keyword case, in
/// lower case: those StyleNamed and KeywordCaseNamed read.
std::string_view StyleName(Style style);
std::string_view KeywordCaseName(KeywordCase keywordCase);
/// "true" or "false" in any case, as a configuration writes a switch.
std::optional<bool> SwitchNamed(std::string_view name);

/// The blanks a laid-out statement has before its code and between its
/// code and its comment.
struct LayoutPlan {
  std::size_t before = 0;
  std::size_t after = 0;
};

/// Plans one statement, already cut into its trimmed `code` and `comment`
/// (`firstWord` is the code up to its first space), as an output line for
/// `level`: code indented for the level as its kind says, `level` moved by
/// the kind (a NEXT with n commas closes n + 1 loops), a comment behind code
/// put at the next multiple of 16 columns. All counts are 16-bit and wrap; a
/// negative count or a line over 32767 bytes is "Illegal function call". The
/// laid-out line is `before` spaces, the code, `after` spaces and the
/// comment: with the default settings "x = 1 ' c" at level 0 gives 8 spaces,
/// "x = 1", 3 spaces and "' c".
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
