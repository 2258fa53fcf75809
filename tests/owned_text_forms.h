#pragma once

// The older forms of the layout, the word reader and the code and comment
// split, on owned texts changed in place. Nothing of the program uses them:
// the tests keep them as oracles, built on the functions the program does
// use, to check those against a plainer reading of the same cases.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/code_comment.h"
#include "format/layout.h"
#include "format/words.h"
#include "statement_cuts.h"
#include "text/text.h"

namespace tavlo {

/// Lays one statement out into `out` (which it replaces) as the line loop
/// lays it out: the blanks of PlanLayout around the code and the comment.
/// Returns the number of spaces `out` begins with.
inline std::size_t LayoutStatement(const CodeAndComment& parts, const FormatSettings& settings, std::int16_t& level,
                                   Text& out) {
  const LayoutPlan plan = PlanLayout(parts.code, parts.comment, FirstWordOf(parts.code), settings, level);
  out.assign(plan.before, ' ');
  out.append(parts.code);
  out.append(plan.after, ' ');
  out.append(parts.comment);
  return plan.before;
}

/// The same for a statement not yet split into code and comment.
inline std::size_t LayoutStatement(std::string_view statement, const FormatSettings& settings, std::int16_t& level,
                                   Text& out) {
  return LayoutStatement(
      SplitCode(statement, settings.dialect == Dialect::Fb ? StringRules::Escapes : StringRules::Plain), settings,
      level, out);
}

/// The same, changing `statement` in place.
inline void LayoutStatement(Text& statement, const FormatSettings& settings, std::int16_t& level) {
  Text out;
  LayoutStatement(statement, settings, level, out);
  statement.swap(out);
}

/// NextWord on owned texts, changed in place.
inline void NextWord(Text& text, std::string_view delimiters, Text& word, WordRules rules) {
  std::string_view rest = text;
  std::string_view found = NextWord(rest, delimiters, rules);
  Text newWord(found);
  Text newText(rest);
  word.swap(newWord);
  text.swap(newText);
}

/// Cuts `statement` into its trimmed code and comment and takes the code's
/// upper-cased first word; all three change in place:
/// "next ' loop" leaves "next", "' loop" and "NEXT".
inline void SplitCodeComment(Text& statement, Text& comment, Text& firstWord) {
  CodeAndComment parts = SplitCode(statement);
  Text newWord = upper(FirstWordOf(parts.code));
  Text newComment(parts.comment);
  Text newCode(parts.code);
  statement.swap(newCode);
  comment.swap(newComment);
  firstWord.swap(newWord);
}

}  // namespace tavlo
