#pragma once

#include <string_view>
#include <vector>

#include "format/code_comment.h"
#include "text/text.h"

namespace tavlo {

/// How NextWord reads its text. Source text knows strings, comments, THEN
/// and metacommands; plain words (the command line) end at any delimiter.
enum class WordRules { SourceText, PlainWords };

/// Takes the next word off the front of `text`: leading delimiters are
/// skipped, the word runs to the next delimiter and the delimiters after it
/// are swallowed. In source text a delimiter inside a string, inside a
/// comment (apostrophe or REM to the end), anywhere after THEN, or anywhere in
/// a metacommand does not end the word. "  A, B" with " ," gives "A" and
/// leaves "B"; `PRINT "a:b": c` with ":" gives `PRINT "a:b"` and leaves " c".
std::string_view NextWord(std::string_view& text, std::string_view delimiters, WordRules rules);

/// `text` without its leading, or trailing, bytes that belong to `set`.
std::string_view TrimLeading(std::string_view text, std::string_view set);
std::string_view TrimTrailing(std::string_view text, std::string_view set);

/// Cuts a source line into its statements at the delimiters, as NextWord
/// reads them; runs of delimiters give no empty statements. The statements
/// are views into `line`; a line of delimiters only gives one empty statement,
/// so `table` always has at least one entry. "a = 1: b = 2" gives "a = 1"
/// and " b = 2".
void SplitStatements(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& table);

/// A statement of a line, and its code and comment as SplitCode gives them.
struct StatementParts {
  std::string_view text;
  CodeAndComment parts;
};

/// SplitStatements, then SplitCode on each statement, in one pass over the
/// line.
/// "a = 1: b = 2 ' c" gives "a = 1" with the code "a = 1", and " b = 2 ' c"
/// with the code "b = 2" and the comment "' c".
void SplitStatementsAndCode(std::string_view line, std::string_view delimiters,
                            std::vector<StatementParts>& table);

/// The common case of that cut, without a table: true when the line is one
/// statement, all of it, whose code begins with neither a digit nor "$"; its
/// code and comment are then in `parts`. "x = 1 ' c" gives "x = 1" and
/// "' c"; "a: b", "x = 1:", "10 PRINT" and "$DYNAMIC" give false.
bool SplitLoneStatement(std::string_view line, CodeAndComment& parts);

/// SplitStatementsAndCode(line, ":", table): the cut the line loop makes,
/// with its strings read as `rules` say.
void SplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table,
                             StringRules rules = StringRules::Plain);

}  // namespace tavlo
