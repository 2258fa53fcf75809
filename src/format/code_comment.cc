#include "format/code_comment.h"

#include "format/lexing.h"
#include "format/words.h"

namespace tavlo {

CodeAndComment SplitCode(std::string_view statement) {
  std::size_t start = std::string_view::npos;
  if (!IsMetacommand(statement)) {
    bool inString = false;
    for (std::size_t i = 0; i < statement.size(); ++i) {
      const char c = statement[i];
      if (c == '"') {
        inString = !inString;
      } else if (!inString && (c == '\'' || IsRemAt(statement, i))) {
        start = i;
        break;
      }
    }
  }
  CodeAndComment parts;
  if (start == std::string_view::npos) {
    parts.code = statement;
  } else {
    // The blanks between code and comment go with the comment, which is
    // trimmed below; only blanks before the comment leave no code at all.
    std::string_view before = TrimTrailing(statement.substr(0, start), kBlankSet);
    parts.code = before;
    parts.comment = before.empty() ? statement : statement.substr(before.size());
  }
  parts.code = TrimTrailing(TrimLeading(parts.code, kBlankSet), kBlankSet);
  parts.comment = TrimTrailing(TrimLeading(parts.comment, kBlankSet), kBlankSet);
  return parts;
}

std::string_view FirstWordOf(std::string_view code) { return code.substr(0, code.find(' ')); }

void SplitCodeComment(Text& statement, Text& comment, Text& firstWord) {
  CodeAndComment parts = SplitCode(statement);
  Text newWord = upper(FirstWordOf(parts.code));
  Text newComment(parts.comment);
  Text newCode(parts.code);
  statement.swap(newCode);
  comment.swap(newComment);
  firstWord.swap(newWord);
}

}  // namespace tavlo
