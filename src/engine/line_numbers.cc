#include "engine/line_numbers.h"

#include "engine/statement_loop.h"
#include "format/code_comment.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "format/words.h"

// The statements of the line loop that begin with line numbers (and, in
// QB64, decimal labels): each number on a line of its own, then the rest
// of the statement. Apart from the loop's core (line_loop.cc), as only
// numbered statements come here.
namespace tavlo {

std::size_t StatementLoop::DecimalLabelLength(std::string_view code) const {
  return settings_.dialect == Dialect::Qb64 ? DecimalLabelRun(code) : 0;
}

StatementLoop::NumbersEnd StatementLoop::WriteLineNumbers(std::string_view statement, std::string_view& rest) {
  const CodeAndComment parts = SplitCode(statement, strings_);
  std::string_view code = parts.code;
  const std::string_view comment = parts.comment;
  std::int16_t level = level_;
  LayoutPlan plan = PlanLayout(code, comment, FirstWordOf(code), settings_, level);
  std::size_t nextSpace = code.find(' ');  // in `code`, kept for the tails of it
  std::size_t codeStart = 0;               // where the current code begins in parts.code
  for (;;) {
    // A decimal label goes on its line as it stands, byte for byte.
    const std::size_t decimal = DecimalLabelLength(code);
    const std::size_t q = decimal != 0 ? decimal : DigitRun(code);
    if (decimal != 0) {
      numberLine_.assign(1, ' ');
      numberLine_.append(code.substr(0, q));
      numberLine_.push_back(' ');
    } else if (!IsLineNumber(code.substr(0, q), numberLine_)) {
      // No line number after all ("0 x", or digits that would not come
      // back as they are): the statement is written as laid out.
      Text line(plan.before, ' ');
      line.append(caser_.active() ? Recased(code) : code);
      line.append(plan.after, ' ');
      line.append(comment);
      return Write(line) ? NumbersEnd::Done : NumbersEnd::Break;
    }
    if (!Write(numberLine_)) return NumbersEnd::Break;
    const std::string_view tail = code.substr(q);
    const std::string_view next = TrimLeading(tail, kBlankSet);
    if (next.empty() && comment.empty()) return NumbersEnd::Done;
    // Digits with REM against them split otherwise once they begin the
    // rest: the REM starts its comment there ("10 20REM x").
    if (next.empty() || !IsDigit(next[0]) || IsRemAt(next, DigitRun(next))) {
      // A rest of digits then REM is a comment to the end, and a metacommand
      // runs to the end: both keep the blanks the layout put before the
      // comment. Any other rest splits as the statement did.
      if (next.empty() || (next[0] != '$' && !IsDigit(next[0]))) {
        rest = statement.substr(static_cast<std::size_t>(tail.data() - statement.data()));
        return NumbersEnd::RestLeft;
      }
      // What the laid-out statement holds after the number, blanks included.
      Text built(tail);
      built.append(plan.after, ' ');
      built.append(comment);
      statement_.swap(built);
      rest = statement_;
      return NumbersEnd::RestLeft;
    }
    codeStart += code.size() - next.size();
    code = next;
    if (nextSpace != std::string_view::npos && nextSpace < codeStart) {
      nextSpace = parts.code.find(' ', codeStart);
    }
    const std::string_view firstWord =
        nextSpace == std::string_view::npos ? code : code.substr(0, nextSpace - codeStart);
    plan = PlanLayout(code, comment, firstWord, settings_, level);
  }
}

}  // namespace tavlo
