#include "engine/nesting_report.h"

#include "format/code_comment.h"
#include "format/lexing.h"
#include "text/byte_class.h"
#include "text/text.h"

namespace tavlo {
namespace {

// The letters that `text` begins with, after any blanks, as they stand;
// `text` is left behind them. "end  sub x" gives "end", then "sub".
std::string_view TakeLetters(std::string_view& text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t from = at;
  while (at < text.size() && IsAsciiLetter(text[at])) ++at;
  const std::string_view word = text.substr(from, at - from);
  text.remove_prefix(at);
  return word;
}

// Appends `word` to `to`, its letters in upper case.
void AppendUpper(std::string& to, std::string_view word) {
  const std::size_t from = to.size();
  to.append(word);
  for (std::size_t i = from; i < to.size(); ++i) to[i] = UpperByte(to[i]);
}

// The word of the opener that a closer ends: NEXT ends FOR, END SUB ends
// SUB; empty for a closer this table does not know, whose match is not
// checked.
std::string_view OpenerOf(std::string_view closer) {
  if (closer == "NEXT") return "FOR";
  if (closer == "LOOP") return "DO";
  if (closer == "WEND") return "WHILE";
  if (closer == "ENDIF") return "IF";
  if (closer.starts_with("END ")) return closer.substr(4);
  return {};
}

// Words that only say who may call what follows them: "Private Sub" is a SUB.
bool IsAccessWord(std::string_view word) {
  return EqualsUpper(word, "PRIVATE") || EqualsUpper(word, "PUBLIC") || EqualsUpper(word, "STATIC") ||
         EqualsUpper(word, "VIRTUAL");
}

}  // namespace

void NestingReport::LevelChanged(std::size_t line, std::string_view code, std::int16_t change) {
  // The words are looked at where they stand, their case ignored; only
  // what is kept is upper-cased into the report's own strings, whose room
  // stays from one statement to the next.
  std::string_view rest = code;
  std::string_view word = TakeLetters(rest);
  if (IsAccessWord(word)) {
    std::string_view after = rest;
    if (const std::string_view next = TakeLetters(after); !next.empty()) {
      word = next;
      rest = after;
    }
  }
  // A statement that does not begin with a letter goes by its first word,
  // as it stands: no keyword matches it.
  const bool letters = !word.empty();
  if (!letters) word = FirstWordOf(code);
  auto keep = [letters](std::string& to, std::string_view from) {
    to.clear();
    if (letters) {
      AppendUpper(to, from);
    } else {
      to.append(from);
    }
  };
  if (change > 0) {
    bool selectCase = false;
    if (letters && EqualsUpper(word, "SELECT")) {
      std::string_view after = rest;
      selectCase = EqualsUpper(TakeLetters(after), "CASE");
    }
    for (std::int16_t i = 0; i < change; ++i) {
      // The blocks of the stack keep their room when they are closed, so
      // that opening the next costs no allocation.
      if (depth_ == open_.size()) open_.emplace_back();
      OpenBlock& block = open_[depth_++];
      keep(block.word, word);
      block.selectCase = selectCase;
      block.line = line;
    }
    return;
  }
  std::string& closer = lastCloser_;
  keep(closer, word);
  if (letters && EqualsUpper(word, "END")) {
    if (const std::string_view next = TakeLetters(rest); !next.empty()) {
      closer += ' ';
      AppendUpper(closer, next);
    }
  }
  // Only the innermost block is matched against the closer: a closer that
  // ends several ("NEXT j, i") ends them in their order.
  const std::string_view opener = OpenerOf(closer);
  if (depth_ != 0 && !opener.empty() && change == -1 && open_[depth_ - 1].word != opener) {
    const OpenBlock& block = open_[depth_ - 1];
    problems_.push_back(
        {line, closer + " closes " + block.keyword() + ", opened at line " + std::to_string(block.line)});
  }
  for (int closed = 0; closed < -static_cast<int>(change) && depth_ != 0; ++closed) --depth_;
}

void NestingReport::NestingBroken(std::size_t line, std::int16_t level) {
  // Below zero: the closer just seen had no block to close. (The level
  // cannot go round past 32767 into the negative: the indentation of so
  // deep a block is more than a line may hold, a run-time error first.)
  if (level < 0) {
    problems_.push_back({line, (lastCloser_.empty() ? std::string("a block end") : lastCloser_) +
                                   " without an open block"});
  } else {
    for (std::size_t i = 0; i < depth_; ++i) {
      problems_.push_back({open_[i].line, open_[i].keyword() + " is never closed"});
    }
  }
  depth_ = 0;
}

std::string DiagnosticLines(std::string_view path, const std::vector<LineProblem>& problems) {
  std::string lines;
  for (const LineProblem& problem : problems) {
    lines.append(path).append(":").append(std::to_string(problem.line)).append(": ").append(problem.message);
    lines += '\n';
  }
  return lines;
}

}  // namespace tavlo
