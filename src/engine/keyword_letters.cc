#include "engine/keyword_letters.h"

#include "format/lexing.h"
#include "format/nesting_state.h"
#include "format/statement_lexer.h"

namespace tavlo {
namespace {

// Letters, digits and "_": the bytes of a word.
bool InWord(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_'; }

// "&H", "&O", "&B" begin a number.
bool BeginsNumber(std::string_view line, std::size_t amp) {
  if (amp + 1 >= line.size()) return false;
  const char u = UpperByte(line[amp + 1]);
  return u == 'H' || u == 'O' || u == 'B';
}

// The keyword REM at `at`, touching no byte of a name after it.
bool RemAt(std::string_view line, std::size_t at) {
  return at + 3 <= line.size() && EqualsUpper(line.substr(at, 3), "REM") &&
         (at + 3 == line.size() || !IsNameByte(line[at + 3]));
}

}  // namespace

KeywordLetters::KeywordLetters(Dialect dialect) : table_(&TableOf(dialect)) {}

void KeywordLetters::Mark(std::string_view line, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    if (IsAsciiLetter(line[k])) marks_[k] = 1;
  }
}

void KeywordLetters::Read(std::string_view line) {
  const std::size_t n = line.size();
  marks_.assign(n, 0);
  const DialectRules& rules = table_->rules;
  const bool dottedNames = table_->dialect != Dialect::Fb;
  bool statementStart = !lineGoesOn_;
  bool data = dataGoesOn_;
  bool openString = false;
  std::size_t i = 0;
  while (i < n) {
    const char c = line[i];
    if (depth_ > 0) {
      if (c == '/' && i + 1 < n && line[i + 1] == '\'') {
        ++depth_;
        i += 2;
      } else if (c == '\'' && i + 1 < n && line[i + 1] == '/') {
        --depth_;
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '"') {
      const bool escapes = rules.strings == StringRules::Escapes && OpensEscapedString(line, i, 0);
      std::size_t close = i + 1;
      while (close < n) {
        if (line[close] == '"' && !(escapes && IsEscapedQuote(line, close, i))) {
          // A doubled quote is a quote in the string.
          if (close + 1 < n && line[close + 1] == '"') {
            close += 2;
            continue;
          }
          break;
        }
        ++close;
      }
      if (close >= n) {
        openString = true;
        break;
      }
      i = close + 1;
      statementStart = false;
      continue;
    }
    if (rules.blockComments && c == '/' && i + 1 < n && line[i + 1] == '\'') {
      depth_ = 1;
      i += 2;
      continue;
    }
    if (c == '\'') break;  // the rest is a comment
    if (c == ':') {
      statementStart = true;
      data = false;
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    const bool afterName = i > 0 && IsNameByte(line[i - 1]);
    if (data) {
      if (!afterName && RemAt(line, i)) break;
      ++i;
      continue;
    }
    if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(line[i + 1]))) {
      std::size_t end = i;
      if (statementStart) {
        // A line number or label of digits: the statement begins after it.
        while (end < n && (IsDigit(line[end]) || line[end] == '.')) ++end;
        if (RemAt(line, end)) break;
        i = end;
        continue;
      }
      // Digits alone: a word that follows them is read as a word ("1E5"
      // gives "E5", no keyword).
      while (end < n && (IsDigit(line[end]) || line[end] == '.')) ++end;
      i = end;
      statementStart = false;
      continue;
    }
    if (c == '.' || (c == '&' && BeginsNumber(line, i))) {
      std::size_t end = i + 1;
      while (end < n && IsNameByte(line[end])) ++end;
      i = end;
      statementStart = false;
      continue;
    }
    const bool prefixed = (c == '$' || c == '#') && !afterName && i + 1 < n && IsAsciiLetter(line[i + 1]);
    if (!prefixed && !IsAsciiLetter(c) && c != '_') {
      statementStart = false;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < n && InWord(line[end])) ++end;
    if (!prefixed && !afterName && RemAt(line, i) && end == i + 3) break;
    // What stands right after the word decides whether it may be a keyword.
    bool keywordShaped = true;
    std::size_t wordEnd = end;
    if (end < n) {
      const char next = line[end];
      const char later = end + 1 < n ? line[end + 1] : ' ';
      switch (next) {
        case '$':
          wordEnd = end + 1;
          break;
        case '.':
          if (dottedNames) {
            keywordShaped = false;
            while (wordEnd < n && IsNameByte(line[wordEnd])) ++wordEnd;
          }
          break;
        case '%':
        case '~':
        case '`':
        case '@':
          keywordShaped = false;
          break;
        case '!':
          keywordShaped = rules.strings == StringRules::Escapes && later == '"';
          break;
        case '&':
          keywordShaped = BeginsNumber(line, end);
          break;
        case '#':
          keywordShaped = InWord(later);
          break;
        default:
          break;
      }
    }
    const std::string_view word = line.substr(i, wordEnd - i);
    if (keywordShaped && !KeywordIn(*table_, word).empty()) {
      Mark(line, i, wordEnd);
      if (statementStart && EqualsUpper(word, "DATA")) data = true;
      statementStart = EqualsUpper(word, "THEN") || EqualsUpper(word, "ELSE");
      i = wordEnd;
      continue;
    }
    statementStart = false;
    // A "$" or "#" before no keyword is a byte of its own ("#f", "$x").
    i = prefixed ? i + 1 : wordEnd;
  }
  const bool goesOn = rules.continuation && !openString && depth_ == 0 && LineEndsInContinuation(line, rules.strings);
  lineGoesOn_ = goesOn;
  dataGoesOn_ = goesOn && data;
}

}  // namespace tavlo
