/*
 * Cuts a statement into code and comment with one read from its first byte, and finds a line's
 * kept length from the end of the later part.
 */
#include "format/code_comment.h"

#include "format/lexing.h"
#include "format/statement_lexer.h"

namespace tavlo {

CodeAndComment SplitCode(std::string_view statement, StringRules rules) {
  const StatementReach reach =
      rules == StringRules::Escapes
          ? ReadStatement<StringRules::Escapes>(statement, 0, CommentCandidates(), NoDelimiter())
          : ReadStatement(statement, 0, CommentCandidates(), NoDelimiter());
  return PartsOf(statement, 0, reach);
}

std::size_t KeptLineEnd(std::string_view line, StringRules rules) {
  // A line that ends in no blank has nothing to lose, so it skips the read.
  if (line.empty() || !IsBlank(line.back())) return line.size();
  const CodeAndComment parts = SplitCode(line, rules);
  // The comment, when there is one, stands behind the code and so ends the line.
  const std::string_view last = parts.comment.empty() ? parts.code : parts.comment;
  if (last.empty()) return 0;
  return static_cast<std::size_t>(last.data() - line.data()) + last.size();
}

}  // namespace tavlo
