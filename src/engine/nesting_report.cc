#include "engine/nesting_report.h"

#include "format/code_comment.h"
#include "text/text.h"

namespace tavlo {
namespace {

// Puts into `word` the upper-cased letters that `text` begins with, after
// any blanks; the rest of `text` is left behind them. "end  sub x" gives
// "END", then "SUB". The word's room is kept from one statement to the next.
void TakeWord(std::string_view& text, std::string& word) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const std::size_t from = at;
  while (at < text.size() && IsAsciiLetter(text[at])) ++at;
  word.assign(text.substr(from, at - from));
  for (char& c : word) c = UpperByte(c);
  text.remove_prefix(at);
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
  return word == "PRIVATE" || word == "PUBLIC" || word == "STATIC" || word == "VIRTUAL";
}

}  // namespace

void NestingReport::LevelChanged(std::size_t line, std::string_view code, std::int16_t change) {
  std::string_view rest = code;
  std::string& word = word_;
  TakeWord(rest, word);
  if (IsAccessWord(word)) {
    std::string_view after = rest;
    if (TakeWord(after, next_); !next_.empty()) {
      word.swap(next_);
      rest = after;
    }
  }
  if (word.empty()) word.assign(FirstWordOf(code));
  if (change > 0) {
    bool selectCase = false;
    if (word == "SELECT") {
      std::string_view after = rest;
      TakeWord(after, next_);
      selectCase = next_ == "CASE";
    }
    for (std::int16_t i = 0; i < change; ++i) {
      // The blocks of the stack keep their room when they are closed, so
      // that opening the next costs no allocation.
      if (depth_ == open_.size()) open_.emplace_back();
      OpenBlock& block = open_[depth_++];
      block.keyword.assign(selectCase ? std::string_view("SELECT CASE") : std::string_view(word));
      block.word.assign(word);
      block.line = line;
    }
    return;
  }
  std::string& closer = lastCloser_;
  closer = word;
  if (word == "END") {
    if (TakeWord(rest, next_); !next_.empty()) {
      closer += ' ';
      closer += next_;
    }
  }
  // Only the innermost block is matched against the closer: a closer that
  // ends several ("NEXT j, i") ends them in their order.
  const std::string_view opener = OpenerOf(closer);
  if (depth_ != 0 && !opener.empty() && change == -1 && open_[depth_ - 1].word != opener) {
    const OpenBlock& block = open_[depth_ - 1];
    problems_.push_back({line, closer + " closes " + block.keyword + ", opened at line " + std::to_string(block.line)});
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
      problems_.push_back({open_[i].line, open_[i].keyword + " is never closed"});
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
