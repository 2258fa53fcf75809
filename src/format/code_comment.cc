#include "format/code_comment.h"

#include "format/lexing.h"
#include "format/words.h"
#include "text/byte_set.h"

namespace tavlo {
namespace {

// Only a quote, an apostrophe or REM can start a string or a comment. REM is
// looked for at its M, a rarer letter than R; nothing between the R and the M
// can start anything.
// Made on first use rather than at start-up, so that code run while other
// files are still being initialised (a test's constants) finds it ready.
const ByteSet& CommentEvents() {
  static const ByteSet events("\"'Mm");
  return events;
}

}  // namespace

CodeAndComment SplitCode(std::string_view statement) {
  // The leading blanks are counted once: they decide whether this is a
  // metacommand, hold no comment and are trimmed off the code.
  std::size_t lead = 0;
  while (lead < statement.size() && IsBlank(statement[lead])) ++lead;
  std::size_t start = std::string_view::npos;
  if (lead == statement.size() || statement[lead] != '$') {
    bool inString = false;
    CommentEvents().Scan(statement, lead, [&](std::size_t i) {
      if (statement[i] == '"') {
        inString = !inString;
      } else if (!inString && statement[i] == '\'') {
        start = i;
        return false;
      } else if (!inString && (statement[i] == 'M' || statement[i] == 'm') && i >= 2 && IsRemAt(statement, i - 2)) {
        start = i - 2;
        return false;
      }
      return true;
    });
  }
  CodeAndComment parts;
  if (start == std::string_view::npos) {
    parts.code = TrimTrailing(statement.substr(lead), kBlankSet);
  } else {
    // The blanks between code and comment go with the comment, which is
    // trimmed; only blanks before the comment leave no code at all.
    std::string_view before = TrimTrailing(statement.substr(0, start), kBlankSet);
    parts.code = before.empty() ? before : before.substr(lead);
    parts.comment = TrimTrailing(statement.substr(start), kBlankSet);
  }
  return parts;
}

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
