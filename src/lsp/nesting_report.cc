#include "lsp/nesting_report.h"

#include "format/code_comment.h"
#include "text/text.h"

namespace tavlo {
namespace {

// The upper-cased letters that `text` begins with, after any blanks; the
// rest of `text` is left behind them. "end  sub x" gives "END", then "SUB".
std::string TakeWord(std::string_view& text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  std::string word;
  while (at < text.size() && IsAsciiLetter(text[at])) {
    const char c = text[at++];
    word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  text.remove_prefix(at);
  return word;
}

// The word of the opener that a closer ends: NEXT ends FOR, END SUB ends
// SUB; empty for a closer this table does not know, whose match is not
// checked.
std::string OpenerOf(std::string_view closer) {
  if (closer == "NEXT") return "FOR";
  if (closer == "LOOP") return "DO";
  if (closer == "WEND") return "WHILE";
  if (closer.starts_with("END ")) return std::string(closer.substr(4));
  return {};
}

}  // namespace

void NestingReport::LevelChanged(std::size_t line, std::string_view code, std::int16_t change) {
  std::string_view rest = code;
  std::string word = TakeWord(rest);
  if (word.empty()) word = std::string(FirstWordOf(code));
  if (change > 0) {
    std::string keyword = word;
    if (word == "SELECT") {
      std::string_view after = rest;
      if (TakeWord(after) == "CASE") keyword = "SELECT CASE";
    }
    for (std::int16_t i = 0; i < change; ++i) open_.push_back({keyword, word, line});
    return;
  }
  std::string closer = word;
  if (word == "END") {
    if (std::string second = TakeWord(rest); !second.empty()) closer += " " + second;
  }
  const std::string opener = OpenerOf(closer);
  for (int closed = 0; closed < -static_cast<int>(change); ++closed) {
    if (open_.empty()) {
      problems_.push_back({line, closer + " without an open block"});
      return;
    }
    const OpenBlock& block = open_.back();
    if (!opener.empty() && block.word != opener) {
      problems_.push_back(
          {line, closer + " closes " + block.keyword + ", opened at line " + std::to_string(block.line)});
    }
    open_.pop_back();
  }
}

void NestingReport::NestingBroken(std::size_t /*line*/, std::int16_t level) {
  // A level below zero was told at its closer. (It cannot go round past
  // 32767 into the negative: the indentation of so deep a block is more
  // than a line may hold, a run-time error first.)
  if (level > 0) {
    for (const OpenBlock& block : open_) problems_.push_back({block.line, block.keyword + " is never closed"});
  }
  open_.clear();
}

}  // namespace tavlo
