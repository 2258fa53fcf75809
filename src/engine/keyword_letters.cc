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
  marks_.assign(line.size(), 0);
  const int depthBefore = depth_;
  const Pass marked = Scan(line, true, true);
  if (marked.numberEscaped) {
    // The loop cuts the line as if that string held no escapes, and so
    // finds its block comments; its statement after the number reads them.
    // The comments open after the line are those of the cut.
    depth_ = depthBefore;
    Scan(line, false, false);
  }
  lineGoesOn_ = marked.goesOn;
  dataGoesOn_ = marked.goesOn && marked.data;
}

KeywordLetters::Pass KeywordLetters::Scan(std::string_view line, bool numberEscapes, bool marking) {
  const std::size_t n = line.size();
  Pass pass;
  const DialectRules& rules = table_->rules;
  const bool dottedNames = table_->dialect != Dialect::Fb;
  bool statementStart = !lineGoesOn_;
  bool data = dataGoesOn_;
  bool openString = false;
  // Where the line's first byte other than a blank stands: digits there
  // begin a statement of their own, or its next piece, and REM against
  // them begins a comment either way.
  std::size_t first = 0;
  while (first < n && IsBlank(line[first])) ++first;
  std::size_t numberEnd = n + 1;  // the end of the line number a statement began with
  // A block comment stood in the statement since its start: digits after it
  // begin no line number, and no REM against them a comment.
  bool afterComment = depth_ > 0;
  // Where the current statement's first byte other than a blank stands (n
  // until it is found): REM against digits there begins a comment.
  std::size_t statementBegin = n;
  bool toLineEnd = false;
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
      // After a line number "!" begins the statement: "10!\"a\"" holds an
      // escaped string.
      const bool afterNumber = numberEscapes && i > 0 && line[i - 1] == '!' && i - 1 == numberEnd;
      const bool escapes = rules.strings == StringRules::Escapes && (OpensEscapedString(line, i, 0) || afterNumber);
      if (escapes && afterNumber && !OpensEscapedString(line, i, 0)) pass.numberEscaped = true;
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
      afterComment = true;
      i += 2;
      continue;
    }
    if (c == '\'') break;  // the rest is a comment
    if (c == ':' && !toLineEnd) {
      statementStart = true;
      afterComment = false;
      statementBegin = n;
      data = false;
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (statementBegin == n) {
      statementBegin = i;
      // FreeBASIC: a "#" statement runs to the end of its line, colons and all.
      toLineEnd = rules.directivesToLineEnd && c == '#';
    }
    // Right after a line number the statement begins: "10$RESIZE" holds a
    // metacommand.
    const bool afterName = i > 0 && IsNameByte(line[i - 1]) && i != numberEnd;
    if (data) {
      if (!afterName && RemAt(line, i)) break;
      ++i;
      continue;
    }
    if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(line[i + 1]))) {
      std::size_t end = i;
      if ((statementStart || i == first) && !afterComment && c != '.') {
        // A line number or label of digits: the statement begins after it.
        while (end < n && IsDigit(line[end])) ++end;
        if (i == statementBegin && RemAt(line, end)) break;
        if (table_->dialect == Dialect::Qb64 && end < n && line[end] == '.') {
          // A decimal label: "3.1" before a blank, a colon or the end.
          std::size_t label = end + 1;
          while (label < n && IsDigit(line[label])) ++label;
          if (label == n || IsBlank(line[label]) || line[label] == ':') end = label;
        }
        i = numberEnd = end;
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
    if (!prefixed && !(i > 0 && IsNameByte(line[i - 1])) && RemAt(line, i) && end == i + 3) break;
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
      if (marking) Mark(line, i, wordEnd);
      if (statementStart && EqualsUpper(word, "DATA")) data = true;
      statementStart = EqualsUpper(word, "THEN") || EqualsUpper(word, "ELSE");
      i = wordEnd;
      continue;
    }
    statementStart = false;
    // A "$" or "#" before no keyword is a byte of its own ("#f", "$x").
    i = prefixed ? i + 1 : wordEnd;
  }
  pass.goesOn = rules.continuation && !openString && depth_ == 0 && LineEndsInContinuation(line, rules.strings);
  pass.data = data;
  return pass;
}

}  // namespace tavlo
