#pragma once

#include <string_view>
#include <vector>

#include "format/code_comment.h"
#include "text/text.h"

namespace tavlo {

/// Takes the next word off the front of `text`: leading delimiters are
/// skipped, the word runs to the next delimiter and the delimiters after it
/// are swallowed, as the command line's words are read. "  A, B" with " ,"
/// gives "A" and leaves "B".
std::string_view NextWord(std::string_view& text, std::string_view delimiters);

/// `text` without its leading, or trailing, bytes that belong to `set`.
std::string_view TrimLeading(std::string_view text, std::string_view set);
std::string_view TrimTrailing(std::string_view text, std::string_view set);

/// A statement of a line, and its code and comment as SplitCode gives them.
struct StatementParts {
  std::string_view text;
  CodeAndComment parts;
};

/// The common case of the cut at colons, without a table: true when the line is one
/// statement, all of it, whose code begins with neither a digit nor "$"; its
/// code and comment are then in `parts`. "x = 1 ' c" gives "x = 1" and
/// "' c"; "a: b", "x = 1:", "10 PRINT" and "$DYNAMIC" give false.
bool SplitLoneStatement(std::string_view line, CodeAndComment& parts);

/// Cuts a source line into its statements at its colons, each with its code
/// and comment as SplitCode gives them, in one pass over the line: the cut
/// the line loop makes, with its strings read as `rules` say. Runs of colons
/// give no empty statements; a line of colons only gives one empty
/// statement, so `table` always has at least one entry. "a = 1: b = 2 ' c"
/// gives "a = 1" with the code "a = 1", and " b = 2 ' c" with the code
/// "b = 2" and the comment "' c".
void SplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table,
                             StringRules rules = StringRules::Plain);

}  // namespace tavlo
