#include "format/words.h"

#include <algorithm>
#include <string>

#include "format/lexing.h"
#include "text/byte_set.h"

namespace tavlo {
namespace {

// A loop over the few bytes of a set costs less than a library search per byte.
bool InSet(char c, std::string_view set) {
  for (const char s : set) {
    if (s == c) return true;
  }
  return false;
}

bool IsDelimiter(char c, std::string_view delimiters) { return InSet(c, delimiters); }

// The bytes at which the source-text rules can decide something. Every other
// byte only continues the word.
struct WordEvents {
  explicit WordEvents(std::string_view delimiters)
      : byKeywordLetter(std::any_of(delimiters.begin(), delimiters.end(), IsAsciiLetter)),
        events(std::string(byKeywordLetter ? "\"'NnRr" : "\"'HhMm").append(delimiters)) {}

  // The delimiters, a quote, an apostrophe, and the N that ends THEN and the R
  // that starts REM. Delimiters that are letters need this.
  bool byKeywordLetter;
  // Otherwise the rarer H of THEN and M of REM stand for their keywords: no
  // delimiter can then lie between such a letter and the keyword's end or
  // start, so the word ends as it would at the N or the R.
  ByteSet events;
};

// The line loop cuts every line at colons; that set is made once.
const WordEvents kColonEvents(":");

std::size_t SkipDelimiters(std::string_view text, std::size_t from, std::string_view delimiters) {
  while (from < text.size() && IsDelimiter(text[from], delimiters)) ++from;
  return from;
}

// Where the word that starts at `i` ends under the source-text rules.
std::size_t SourceWordEnd(std::string_view text, std::size_t i, std::string_view delimiters,
                          const WordEvents& rules) {
  const std::size_t n = text.size();
  if (IsMetacommand(text.substr(i))) return n;
  bool inString = false;
  std::size_t end = n;
  if (rules.byKeywordLetter) {
    rules.events.Scan(text, i, [&](std::size_t j) {
      const char c = text[j];
      // Once THEN has been seen (even inside a string) no delimiter ends the
      // word, so a single-line IF keeps all its statements.
      if (EndsThenAt(text, j)) return false;
      if (inString) {
        if (c == '"') inString = false;
        return true;
      }
      if (c == '"') {
        inString = true;
        return true;
      }
      if (c == '\'' || IsRemAt(text, j)) return false;  // a comment runs to the end of the line
      if (IsDelimiter(c, delimiters)) {
        end = j;
        return false;
      }
      return true;
    });
    return end;
  }
  rules.events.Scan(text, i, [&](std::size_t j) {
    const char c = text[j];
    if (c == 'H' || c == 'h') return !(j + 2 < n && EndsThenAt(text, j + 2));
    if (inString) {
      if (c == '"') inString = false;
      return true;
    }
    if (c == '"') {
      inString = true;
      return true;
    }
    if (c == '\'') return false;
    if (c == 'M' || c == 'm') return !(j >= 2 && IsRemAt(text, j - 2));
    end = j;  // a delimiter
    return false;
  });
  return end;
}

std::string_view NextWord(std::string_view& text, std::string_view delimiters, WordRules rules,
                          const WordEvents& events) {
  const std::size_t i = SkipDelimiters(text, 0, delimiters);
  if (i >= text.size()) {
    text = {};
    return {};
  }
  std::size_t j;
  if (rules == WordRules::SourceText) {
    j = SourceWordEnd(text, i, delimiters, events);
  } else {
    j = i;
    while (j < text.size() && !IsDelimiter(text[j], delimiters)) ++j;
  }
  std::string_view word = text.substr(i, j - i);
  text = text.substr(SkipDelimiters(text, j, delimiters));
  return word;
}

}  // namespace

std::string_view NextWord(std::string_view& text, std::string_view delimiters, WordRules rules) {
  return NextWord(text, delimiters, rules, WordEvents(delimiters));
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
  while (i < text.size() && InSet(text[i], set)) ++i;
  return text.substr(i);
}

std::string_view TrimTrailing(std::string_view text, std::string_view set) {
  std::size_t n = text.size();
  while (n > 0 && InSet(text[n - 1], set)) --n;
  return text.substr(0, n);
}

void SplitStatements(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& table) {
  table.clear();
  const auto split = [&](const WordEvents& events) {
    std::string_view rest = line;
    for (;;) {
      std::string_view word = NextWord(rest, delimiters, WordRules::SourceText, events);
      if (word.empty()) break;
      table.push_back(word);
    }
  };
  if (delimiters == ":") {
    split(kColonEvents);
  } else {
    split(WordEvents(delimiters));
  }
  if (table.empty()) table.push_back({});
}

}  // namespace tavlo
