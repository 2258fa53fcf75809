#include "format/words.h"

#include "format/lexing.h"

namespace tavlo {
namespace {

bool IsDelimiter(char c, std::string_view delimiters) { return delimiters.find(c) != std::string_view::npos; }

std::size_t SkipDelimiters(std::string_view text, std::size_t from, std::string_view delimiters) {
  while (from < text.size() && IsDelimiter(text[from], delimiters)) ++from;
  return from;
}

// Where the word that starts at `i` ends under the source-text rules.
std::size_t SourceWordEnd(std::string_view text, std::size_t i, std::string_view delimiters) {
  const std::size_t n = text.size();
  if (IsMetacommand(text.substr(i))) return n;
  bool inString = false;
  for (std::size_t j = i; j < n; ++j) {
    const char c = text[j];
    // Once THEN has been seen (even inside a string) no delimiter ends the
    // word, so a single-line IF keeps all its statements.
    if (EndsThenAt(text, j)) return n;
    if (inString) {
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '\'' || IsRemAt(text, j)) {
      return n;  // a comment runs to the end of the line
    } else if (IsDelimiter(c, delimiters)) {
      return j;
    }
  }
  return n;
}

}  // namespace

std::string_view NextWord(std::string_view& text, std::string_view delimiters, WordRules rules) {
  const std::size_t i = SkipDelimiters(text, 0, delimiters);
  if (i >= text.size()) {
    text = {};
    return {};
  }
  std::size_t j;
  if (rules == WordRules::SourceText) {
    j = SourceWordEnd(text, i, delimiters);
  } else {
    j = i;
    while (j < text.size() && !IsDelimiter(text[j], delimiters)) ++j;
  }
  std::string_view word = text.substr(i, j - i);
  text = text.substr(SkipDelimiters(text, j, delimiters));
  return word;
}

void NextWord(Text& text, std::string_view delimiters, Text& word, WordRules rules) {
  std::string_view rest = text;
  std::string_view found = NextWord(rest, delimiters, rules);
  Text newWord(found);
  Text newText(rest);
  word.swap(newWord);
  text.swap(newText);
}

std::string_view TrimLeading(std::string_view text, std::string_view set) {
  std::size_t i = 0;
  while (i < text.size() && set.find(text[i]) != std::string_view::npos) ++i;
  return text.substr(i);
}

std::string_view TrimTrailing(std::string_view text, std::string_view set) {
  std::size_t n = text.size();
  while (n > 0 && set.find(text[n - 1]) != std::string_view::npos) --n;
  return text.substr(0, n);
}

void SplitStatements(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& table) {
  table.clear();
  std::string_view rest = line;
  for (;;) {
    std::string_view word = NextWord(rest, delimiters, WordRules::SourceText);
    if (word.empty()) break;
    table.push_back(word);
  }
  if (table.empty()) table.push_back({});
}

}  // namespace tavlo
