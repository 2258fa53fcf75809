#include "format/words.h"

#include <cstring>
#include <string>

#include "format/colon_events.h"
#include "format/lexing.h"
#include "text/byte_set.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (c == '\'' || IsRemAt(text, j, i)) return false;  // a comment runs to the end of the line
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

// In one pass only a quote, an apostrophe, a delimiter, the N that ends THEN
// and the M that ends REM can decide something.
ByteSet OnePassEvents(std::string_view delimiters) { return ByteSet(std::string("\"'NnMm").append(delimiters)); }

#if !defined(__SSE2__)
// The line loop cuts every line at colons; that set is made once.
// Made on first use rather than at start-up, so that code run while other
// files are still being initialised (a test's constants) finds it ready.
const ByteSet& ColonByteEvents() {
  static const ByteSet events = OnePassEvents(":");
  return events;
}
#endif

void Add(std::string_view line, std::size_t start, std::size_t end, std::size_t, std::size_t,
         std::vector<std::string_view>& table) {
  table.push_back(line.substr(start, end - start));
}

// The statement line[start, end) with the split that SplitCode would give it:
// `lead` blanks open it, and its comment, running to the end of the line,
// starts at `comment` (npos for none).
void Add(std::string_view line, std::size_t start, std::size_t end, std::size_t lead, std::size_t comment,
         std::vector<StatementParts>& table) {
  const char* bytes = line.data();
  auto trimmedEnd = [bytes](std::size_t from, std::size_t to) {
    while (to > from && IsBlank(bytes[to - 1])) --to;
    return to;
  };
  StatementParts statement;
  statement.text = std::string_view(bytes + start, end - start);
  if (comment == std::string_view::npos) {
    const std::size_t codeEnd = trimmedEnd(start + lead, end);
    statement.parts.code = std::string_view(bytes + start + lead, codeEnd - start - lead);
  } else {
    const std::size_t codeEnd = trimmedEnd(start, comment);
    if (codeEnd > start) statement.parts.code = std::string_view(bytes + start + lead, codeEnd - start - lead);
    statement.parts.comment = std::string_view(bytes + comment, trimmedEnd(comment, end) - comment);
  }
  table.push_back(statement);
}

// A statement read from its first byte, `start`, event by event: whether a
// string is open and whether THEN has been seen, after which no delimiter
// ends the statement.
class StatementReading {
 public:
  enum class Means { Nothing, Comment, Delimiter };

  // What the event at `i` means: a quote, an apostrophe, the N and M (any
  // case) that may end THEN and REM, or a delimiter. A comment starts at
  // `comment`.
  Means Take(std::string_view line, std::size_t start, std::size_t i, std::size_t& comment) {
    const char c = line[i];
    if (c == 'N' || c == 'n') {
      if (EndsThenAt(line, i)) afterThen_ = true;  // THEN counts even inside a string
      return Means::Nothing;
    }
    if (inString_) {
      if (c == '"') inString_ = false;
      return Means::Nothing;
    }
    if (c == '"') {
      inString_ = true;
      return Means::Nothing;
    }
    if (c == 'M' || c == 'm') {
      if (i < start + 2 || !IsRemAt(line, i - 2, start)) return Means::Nothing;
      comment = i - 2;
      return Means::Comment;
    }
    if (c == '\'') {
      comment = i;
      return Means::Comment;
    }
    return afterThen_ ? Means::Nothing : Means::Delimiter;
  }

 private:
  bool inString_ = false;
  bool afterThen_ = false;
};

// Cuts `line` as the NextWord loop would, and splits each statement as
// SplitCode would, in one scan. `events.Next(from)` gives, from `from` on,
// the positions of the quotes, apostrophes and delimiters and of the N and M
// (any case) that may end THEN and REM, or the line's length. Each statement
// starts with the string state clear, as every statement before it ended at
// a delimiter outside a string; the bytes before a statement are delimiters,
// so THEN and REM read the same in the line as in the statement alone.
template <typename Events, typename Entry>
void SplitInOnePass(std::string_view line, std::string_view delimiters, Events&& events,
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
    StatementReading reading;
    std::size_t comment = std::string_view::npos;
    std::size_t stop = events.Next(start);
    for (; stop < n; stop = events.Next(stop + 1)) {
      if (reading.Take(line, start, stop, comment) != StatementReading::Means::Nothing) break;
    }
    if (stop == n || comment != std::string_view::npos) {
      Add(line, start, n, lead, comment, table);  // the statement runs to the end of the line
      break;
    }
    Add(line, start, stop, lead, std::string_view::npos, table);
    start = SkipDelimiters(line, stop, delimiters);
  }
  if (table.empty()) table.emplace_back();
}

// Cuts a line at its colons: the line loop's cut.
template <typename Entry>
void SplitAtColons(std::string_view line, std::vector<Entry>& table) {
#if defined(__SSE2__)
  SplitInOnePass(line, ":", ColonEvents(line), table);
#else
  SplitInOnePass(line, ":", ByteEvents(ColonByteEvents(), line), table);
#endif
}

// The first statement of `line`, cut at its colons as SplitInOnePass reads
// it: true when it runs to the end of the line, with `comment` where its
// comment starts (npos for none); false when a colon ends it first.
#if defined(__SSE2__)
inline bool ReadsToTheEnd(std::string_view line, std::size_t& comment) {
  const char* p = line.data();
  const std::size_t n = line.size();
  StatementReading reading;
  // Each block of 16 bytes is looked at once, its events taken in order
  // off its mask.
  for (std::size_t base = 0; base < n; base += 16) {
    for (unsigned mask = ColonEvents::At(p, n, base); mask != 0; mask &= mask - 1) {
      const std::size_t i = base + static_cast<std::size_t>(__builtin_ctz(mask));
      switch (reading.Take(line, 0, i, comment)) {
        case StatementReading::Means::Comment:
          return true;
        case StatementReading::Means::Delimiter:
          return false;  // a colon that ends the statement
        case StatementReading::Means::Nothing:
          break;
      }
    }
  }
  comment = std::string_view::npos;
  return true;
}
#endif

}  // namespace

bool SplitLoneStatement(std::string_view line, CodeAndComment& parts) {
#if defined(__SSE2__)
  const char* p = line.data();
  const std::size_t n = line.size();
  std::size_t lead = 0;
  while (lead < n && IsBlank(p[lead])) ++lead;
  if (lead < n && (p[lead] == '$' || IsDigit(p[lead]))) return false;
  std::size_t comment;
  if (!ReadsToTheEnd(line, comment)) return false;
  auto trimmedEnd = [p](std::size_t from, std::size_t to) {
    while (to > from && IsBlank(p[to - 1])) --to;
    return to;
  };
  if (comment == std::string_view::npos) {
    parts.code = std::string_view(p + lead, trimmedEnd(lead, n) - lead);
    parts.comment = {};
  } else {
    const std::size_t codeEnd = trimmedEnd(0, comment);
    parts.code = codeEnd > 0 ? std::string_view(p + lead, codeEnd - lead) : std::string_view();
    parts.comment = std::string_view(p + comment, trimmedEnd(comment, n) - comment);
  }
  return true;
#else
  std::vector<StatementParts> table;
  SplitStatementsAtColons(line, table);
  if (table.size() != 1 || table[0].text != line) return false;
  parts = table[0].parts;
  return parts.code.empty() || (parts.code[0] != '$' && !IsDigit(parts.code[0]));
#endif
}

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
    SplitAtColons(line, table);
    return true;
  }
  if (ReadInOnePass(delimiters)) {
    SplitInOnePass(line, delimiters, ByteEvents(OnePassEvents(delimiters), line), table);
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

void SplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table) {
  table.clear();
  SplitAtColons(line, table);
}

}  // namespace tavlo
