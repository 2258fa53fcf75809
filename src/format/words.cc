#include "format/words.h"

#include "format/lexing.h"
#include "format/statement_lexer.h"
#include "text/always_inline.h"

namespace tavlo {
namespace {

// A loop over the few bytes of a set costs less than a library search per byte.
bool InSet(char c, std::string_view set) {
  for (const char s : set) {
    if (s == c) return true;
  }
  return false;
}

std::size_t SkipDelimiters(std::string_view text, std::size_t from, std::string_view delimiters) {
  while (from < text.size() && InSet(text[from], delimiters)) ++from;
  return from;
}

void Add(std::string_view line, std::size_t start, const StatementReach& reach, std::vector<StatementParts>& table) {
  table.push_back(StatementParts{line.substr(start, reach.end - start), PartsOf(line, start, reach)});
}

// Cuts `line` into its statements, each read by ReadStatement from the
// first byte after the delimiters before it. Each starts with the string
// state clear, as every statement before it ended at a delimiter outside a
// string, so a statement reads the same in the line as it does alone.
template <StringRules rules = StringRules::Plain, typename Candidates, typename IsDelimiter, typename Entry>
void Cut(std::string_view line, std::string_view delimiters, const Candidates& candidates,
         const IsDelimiter& isDelimiter, std::vector<Entry>& table) {
  table.clear();
  const std::size_t n = line.size();
  for (std::size_t start = SkipDelimiters(line, 0, delimiters); start < n;) {
    const StatementReach reach = ReadStatement<rules>(line, start, candidates, isDelimiter);
    Add(line, start, reach, table);
    start = SkipDelimiters(line, reach.end, delimiters);
  }
  if (table.empty()) table.emplace_back();
}

// The cut at colons with FreeBASIC's escapes, out of the way of the plain one.
TAVLO_NOINLINE void CutAtColonsWithEscapes(std::string_view line, std::vector<StatementParts>& table) {
  Cut<StringRules::Escapes>(line, ":", ColonCandidates(), IsColon(), table);
}

}  // namespace

bool SplitLoneStatement(std::string_view line, CodeAndComment& parts) {
  const std::size_t lead = LeadingBlanks(line, 0);
  if (lead < line.size() && (line[lead] == '$' || IsDigit(line[lead]))) return false;
  const StatementReach reach = ReadStatement(line, 0, lead, ColonCandidates(), IsColon());
  if (reach.end != line.size()) return false;  // a colon ends the statement
  parts = PartsOf(line, 0, reach);
  return true;
}

std::string_view NextWord(std::string_view& text, std::string_view delimiters) {
  const std::size_t i = SkipDelimiters(text, 0, delimiters);
  if (i >= text.size()) {
    text = {};
    return {};
  }
  std::size_t j = i;
  while (j < text.size() && !InSet(text[j], delimiters)) ++j;
  std::string_view word = text.substr(i, j - i);
  text = text.substr(SkipDelimiters(text, j, delimiters));
  return word;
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

void SplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table, StringRules rules) {
  if (rules == StringRules::Escapes) return CutAtColonsWithEscapes(line, table);
  Cut(line, ":", ColonCandidates(), IsColon(), table);
}

}  // namespace tavlo
