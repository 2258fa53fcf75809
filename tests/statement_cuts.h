#pragma once

// The statement cuts at any set of delimiters, the word reader of source
// text and the metacommand test. The program cuts its lines at colons only
// (SplitStatementsAtColons, SplitLoneStatement) and reads its command line
// as plain words; the tests keep these general forms as oracles: a cut at
// other delimiters takes its candidates from a byte set rather than from the
// 16-byte scan of colons, so both must cut alike where the extra delimiters
// never occur.

#include <cstddef>
#include <string_view>
#include <vector>

#include "format/code_comment.h"
#include "format/lexing.h"
#include "format/statement_lexer.h"
#include "format/words.h"
#include "text/byte_set.h"

namespace tavlo {

/// The candidates of a statement cut at any set of delimiters: the bytes of
/// the rules (quotes, apostrophes, N and M in any case) and the delimiters.
class SetCandidates {
 public:
  explicit SetCandidates(std::string_view delimiters) : bytes_(WithRuleBytes(delimiters)) {}

  template <typename Visit>
  std::size_t Scan(std::string_view line, std::size_t from, Visit&& visit) const {
    return bytes_.Scan(line, from, visit);
  }

 private:
  static ByteSet WithRuleBytes(std::string_view delimiters) {
    char members[256];
    std::size_t count = 0;
    for (const char c : std::string_view("\"'NnMm")) members[count++] = c;
    for (const char c : delimiters) {
      if (count < sizeof members) members[count++] = c;
    }
    return ByteSet(std::string_view(members, count));
  }

  ByteSet bytes_;
};

namespace statement_cuts {

inline bool InSet(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

inline std::size_t SkipDelimiters(std::string_view text, std::size_t from, std::string_view delimiters) {
  while (from < text.size() && InSet(text[from], delimiters)) ++from;
  return from;
}

struct InDelimiters {
  std::string_view delimiters;
  bool operator()(char c) const { return InSet(c, delimiters); }
};

inline void Add(std::string_view line, std::size_t start, const StatementReach& reach,
                std::vector<std::string_view>& table) {
  table.push_back(line.substr(start, reach.end - start));
}

inline void Add(std::string_view line, std::size_t start, const StatementReach& reach,
                std::vector<StatementParts>& table) {
  table.push_back(StatementParts{line.substr(start, reach.end - start), PartsOf(line, start, reach)});
}

// Each statement is read by ReadStatement from the first byte after the
// delimiters before it, with the string state clear.
template <typename Candidates, typename IsDelimiter, typename Entry>
void Cut(std::string_view line, std::string_view delimiters, const Candidates& candidates,
         const IsDelimiter& isDelimiter, std::vector<Entry>& table) {
  table.clear();
  const std::size_t n = line.size();
  for (std::size_t start = SkipDelimiters(line, 0, delimiters); start < n;) {
    const StatementReach reach = ReadStatement(line, start, candidates, isDelimiter);
    Add(line, start, reach, table);
    start = SkipDelimiters(line, reach.end, delimiters);
  }
  if (table.empty()) table.emplace_back();
}

template <typename Entry>
void CutAt(std::string_view line, std::string_view delimiters, std::vector<Entry>& table) {
  if (delimiters == ":") {
    Cut(line, delimiters, ColonCandidates(), IsColon(), table);
  } else {
    Cut(line, delimiters, SetCandidates(delimiters), InDelimiters{delimiters}, table);
  }
}

}  // namespace statement_cuts

/// Cuts a source line into its statements at the delimiters, as the word
/// reader of source text reads them; runs of delimiters give no empty
/// statements. The statements are views into `line`; a line of delimiters
/// only gives one empty statement, so `table` always has at least one entry.
/// "a = 1: b = 2" gives "a = 1" and " b = 2".
inline void SplitStatements(std::string_view line, std::string_view delimiters,
                            std::vector<std::string_view>& table) {
  statement_cuts::CutAt(line, delimiters, table);
}

/// SplitStatements, then SplitCode on each statement, in one pass over the
/// line: "a = 1: b = 2 ' c" gives "a = 1" with the code "a = 1", and
/// " b = 2 ' c" with the code "b = 2" and the comment "' c".
inline void SplitStatementsAndCode(std::string_view line, std::string_view delimiters,
                                   std::vector<StatementParts>& table) {
  statement_cuts::CutAt(line, delimiters, table);
}

/// How NextWord reads its text. Source text knows strings, comments, THEN
/// and metacommands; plain words (the command line) end at any delimiter.
enum class WordRules { SourceText, PlainWords };

/// Takes the next word off the front of `text` as `rules` say: in source
/// text a delimiter inside a string, inside a comment (apostrophe or REM to
/// the end), anywhere after THEN, or anywhere in a metacommand does not end
/// the word. `PRINT "a:b": c` with ":" gives `PRINT "a:b"` and leaves " c".
inline std::string_view NextWord(std::string_view& text, std::string_view delimiters, WordRules rules) {
  if (rules == WordRules::PlainWords) return NextWord(text, delimiters);
  const std::size_t i = statement_cuts::SkipDelimiters(text, 0, delimiters);
  if (i >= text.size()) {
    text = {};
    return {};
  }
  const std::size_t j =
      ReadStatement(text, i, SetCandidates(delimiters), statement_cuts::InDelimiters{delimiters}).end;
  std::string_view word = text.substr(i, j - i);
  text = text.substr(statement_cuts::SkipDelimiters(text, j, delimiters));
  return word;
}

/// True when the first byte of `text` after its blanks is "$": a metacommand
/// such as "$DYNAMIC" or "$EXEICON:'a.ico'", which runs to the end of its line.
inline bool IsMetacommand(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i < text.size() && text[i] == '$';
}

}  // namespace tavlo
