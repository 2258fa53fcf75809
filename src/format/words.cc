#include "format/words.h"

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

std::size_t SkipDelimiters(std::string_view text, std::size_t from, std::string_view delimiters) {
  while (from < text.size() && IsDelimiter(text[from], delimiters)) ++from;
  return from;
}

std::size_t SkipBlanks(std::string_view text, std::size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from;
}

// The bytes at which the source-text rules can decide something: the
// delimiters, a quote, an apostrophe, the N that ends THEN and the R that
// starts REM. Every other byte only continues the word.
ByteSet WordEvents(std::string_view delimiters) { return ByteSet(std::string("\"'NnRr").append(delimiters)); }

// Where the word that starts at `i` ends under the source-text rules.
std::size_t SourceWordEnd(std::string_view text, std::size_t i, std::string_view delimiters) {
  const std::size_t n = text.size();
  if (IsMetacommand(text.substr(i))) return n;
  bool inString = false;
  std::size_t end = n;
  WordEvents(delimiters).Scan(text, i, [&](std::size_t j) {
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

// A line is read in one pass when no delimiter is a byte that the rules read
// for itself: a name byte (REM must not touch one), a blank, a quote, an
// apostrophe or "$". The colon is such a delimiter.
bool ReadInOnePass(std::string_view delimiters) {
  for (const char c : delimiters) {
    if (IsNameByte(c) || IsBlank(c) || c == '"' || c == '\'' || c == '$') return false;
  }
  return true;
}

// In one pass only a quote, an apostrophe, a delimiter, the H of THEN and the
// M of REM can decide something. H and M are rarer than the N and R that end
// and start those keywords, and no delimiter can lie between them.
ByteSet OnePassEvents(std::string_view delimiters) { return ByteSet(std::string("\"'HhMm").append(delimiters)); }

// The line loop cuts every line at colons; that set is made once.
// Made on first use rather than at start-up, so that code run while other
// files are still being initialised (a test's constants) finds it ready.
const ByteSet& ColonEvents() {
  static const ByteSet events = OnePassEvents(":");
  return events;
}

std::string_view TrimBlanksRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.substr(0, n);
}

void Add(std::string_view line, std::size_t start, std::size_t end, std::size_t, std::size_t,
         std::vector<std::string_view>& table) {
  table.push_back(line.substr(start, end - start));
}

// The statement line[start, end) with the split that SplitCode would give it:
// `lead` blanks open it, and its comment, running to the end of the line,
// starts at `comment` (npos for none).
void Add(std::string_view line, std::size_t start, std::size_t end, std::size_t lead, std::size_t comment,
         std::vector<StatementParts>& table) {
  StatementParts& statement = table.emplace_back();
  statement.text = line.substr(start, end - start);
  if (comment == std::string_view::npos) {
    statement.parts.code = TrimBlanksRight(line.substr(start + lead, end - start - lead));
  } else {
    const std::string_view before = TrimBlanksRight(line.substr(start, comment - start));
    statement.parts.code = before.empty() ? before : before.substr(lead);
    statement.parts.comment = TrimBlanksRight(line.substr(comment));
  }
}

// Cuts `line` as the NextWord loop would, and splits each statement as
// SplitCode would, in one scan. Each statement starts with the string state
// clear, as every statement before it ended at a delimiter outside a string;
// the bytes before a statement are delimiters, so THEN and REM read the same
// in the line as in the statement alone.
template <typename Entry>
void SplitInOnePass(std::string_view line, std::string_view delimiters, const ByteSet& events,
                    std::vector<Entry>& table) {
  const std::size_t n = line.size();
  std::size_t start = SkipDelimiters(line, 0, delimiters);
  while (start < n) {
    const std::size_t lead = SkipBlanks(line, start) - start;
    if (start + lead < n && line[start + lead] == '$') {
      Add(line, start, n, lead, std::string_view::npos, table);  // a metacommand takes the rest
      break;
    }
    // The scan stops at a delimiter, an apostrophe or a REM that ends the
    // statement or starts its comment.
    bool inString = false;
    bool afterThen = false;  // no delimiter ends the statement any more
    const std::size_t stop = events.Scan(line, start, [&](std::size_t j) {
      const char c = line[j];
      if (c == 'H' || c == 'h') {
        // THEN counts even inside a string.
        if (j + 2 < n && EndsThenAt(line, j + 2)) afterThen = true;
        return true;
      }
      if (inString) {
        if (c == '"') inString = false;
        return true;
      }
      if (c == '"') {
        inString = true;
        return true;
      }
      if (c == 'M' || c == 'm') return j < start + 2 || !IsRemAt(line, j - 2);
      return c != '\'' && afterThen;
    });
    if (stop == n) {
      Add(line, start, n, lead, std::string_view::npos, table);
      break;
    }
    const char c = line[stop];
    if (c == '\'' || c == 'M' || c == 'm') {
      Add(line, start, n, lead, c == '\'' ? stop : stop - 2, table);
      break;
    }
    Add(line, start, stop, lead, std::string_view::npos, table);
    start = SkipDelimiters(line, stop, delimiters);
  }
  if (table.empty()) table.emplace_back();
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
  while (i < text.size() && InSet(text[i], set)) ++i;
  return text.substr(i);
}

std::string_view TrimTrailing(std::string_view text, std::string_view set) {
  std::size_t n = text.size();
  while (n > 0 && InSet(text[n - 1], set)) --n;
  return text.substr(0, n);
}

namespace {

// Fills `table` in one pass where the delimiters allow it (always for the
// colon); false when they call for the word-by-word way.
template <typename Entry>
bool SplitFast(std::string_view line, std::string_view delimiters, std::vector<Entry>& table) {
  table.clear();
  if (delimiters == ":") {
    SplitInOnePass(line, delimiters, ColonEvents(), table);
    return true;
  }
  if (ReadInOnePass(delimiters)) {
    SplitInOnePass(line, delimiters, OnePassEvents(delimiters), table);
    return true;
  }
  return false;
}

}  // namespace

void SplitStatements(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& table) {
  if (SplitFast(line, delimiters, table)) return;
  std::string_view rest = line;
  for (;;) {
    std::string_view word = NextWord(rest, delimiters, WordRules::SourceText);
    if (word.empty()) break;
    table.push_back(word);
  }
  if (table.empty()) table.push_back({});
}

void SplitStatementsAndCode(std::string_view line, std::string_view delimiters,
                            std::vector<StatementParts>& table) {
  if (SplitFast(line, delimiters, table)) return;
  std::vector<std::string_view> statements;
  SplitStatements(line, delimiters, statements);
  for (const std::string_view statement : statements) table.push_back({statement, SplitCode(statement)});
}

}  // namespace tavlo
