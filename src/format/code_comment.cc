#include "format/code_comment.h"

#include "format/statement_lexer.h"

namespace tavlo {

CodeAndComment SplitCode(std::string_view statement, StringRules rules) {
  const StatementReach reach =
      rules == StringRules::Escapes
          ? ReadStatement<StringRules::Escapes>(statement, 0, CommentCandidates(), NoDelimiter())
          : ReadStatement(statement, 0, CommentCandidates(), NoDelimiter());
  return PartsOf(statement, 0, reach);
}

}  // namespace tavlo
