#include "format/keyword_case.h"

#include "format/lexing.h"
#include "format/nesting_state.h"

namespace tavlo {
namespace {

// The bytes of a word: letters, digits and "_" (a "." joins names, not words).
bool IsWordByte(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_'; }

char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The letter after "&" of a hexadecimal, octal or binary number: "&HFF".
bool IsRadixLetter(char c) {
  const char u = UpperByte(c);
  return u == 'H' || u == 'O' || u == 'B';
}

// Whether `word` is `upper` in any case.
bool Is(std::string_view word, std::string_view upper) { return EqualsUpper(word, upper); }

// Whether the next byte after `at` that is no blank is a colon: a label's.
bool ColonFollows(std::string_view code, std::size_t at) {
  while (at < code.size() && IsBlank(code[at])) ++at;
  return at < code.size() && code[at] == ':';
}

// Whether the next word after `at`, past blanks, is AS: "color AS LONG".
bool AsFollows(std::string_view code, std::size_t at) {
  const std::size_t n = code.size();
  if (at >= n || !IsBlank(code[at])) return false;
  while (at < n && IsBlank(code[at])) ++at;
  return at + 2 <= n && Is(code.substr(at, 2), "AS") && (at + 2 == n || !IsWordByte(code[at + 2]));
}

// The statements whose first word may be followed by AS and still be the
// statement's keyword ("Dim As Integer x").
bool DeclaresBeforeAs(std::string_view word) {
  return Is(word, "DIM") || Is(word, "REDIM") || Is(word, "STATIC") || Is(word, "SHARED") || Is(word, "COMMON") ||
         Is(word, "CONST") || Is(word, "EXTERN") || Is(word, "VAR");
}

// FreeBASIC's access words, which stand before a colon in a TYPE: "Private:".
bool IsAccessLabel(std::string_view word) { return Is(word, "PUBLIC") || Is(word, "PRIVATE") || Is(word, "PROTECTED"); }

}  // namespace

KeywordCaser::KeywordCaser(Dialect dialect, KeywordCase keywordCase)
    : table_(TableOf(dialect)),
      keywordCase_(keywordCase),
      blockComments_(TableOf(dialect).rules.blockComments),
      continuation_(TableOf(dialect).rules.continuation),
      strings_(TableOf(dialect).rules.strings) {}

void KeywordCaser::Write(std::string_view code, std::size_t at, std::string_view spelling, bool allUpper) {
  for (std::size_t k = 0; k < spelling.size(); ++k) {
    const char have = code[at + k];
    if (!IsAsciiLetter(have)) continue;
    const char want = keywordCase_ == KeywordCase::Upper || allUpper ? UpperByte(have)
                      : keywordCase_ == KeywordCase::Lower ? LowerByte(have)
                                                           : spelling[k];
    if (want == have) continue;
    if (!changed_) {
      out_.assign(code);
      changed_ = true;
    }
    out_[at + k] = want;
  }
}

std::string_view KeywordCaser::Recase(std::string_view code) {
  changed_ = false;
  if (keywordCase_ == KeywordCase::Keep) return code;
  const std::size_t n = code.size();
  const char* const p = code.data();
  const bool fb = table_.dialect == Dialect::Fb;
  // At a statement's start: only blanks or a line number since. The next
  // piece of a continued statement counts as one too, which only keeps
  // more words as they are.
  bool atStart = true;
  bool inData = dataGoesOn_;  // among DATA items
  bool openString = false;    // the code ends inside a string
  std::size_t codeEnd = n;    // where its comment begins
  bool metacommand = false;   // in a statement that a "$" metacommand begins
  // After GOTO and GOSUB come labels, separated by commas ("ON k GOTO a, b").
  enum class Jump : std::uint8_t { None, Label, AfterLabel } jump = Jump::None;
  std::size_t numberEnd = n + 1;  // the end of the line number a statement began with
  // A block comment (or its mask) stood in the statement: digits after it
  // begin no line number.
  bool afterComment = commentDepth_ > 0;
  // Where the current statement's first byte other than a blank stands (n
  // until it is found): REM against digits there begins a comment.
  std::size_t statementBegin = n;
  bool toLineEnd = false;
  std::size_t i = 0;
  while (i < n) {
    const char c = p[i];
    if (commentDepth_ > 0) {
      // Inside a block comment only its own pairs count.
      if (i + 1 < n && c == '/' && p[i + 1] == '\'') {
        ++commentDepth_;
        i += 2;
      } else if (i + 1 < n && c == '\'' && p[i + 1] == '/') {
        --commentDepth_;
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '"') {
      const bool escaped = strings_ == StringRules::Escapes && i > 0 && p[i - 1] == '!' &&
                           (i == 1 || !IsNameByte(p[i - 2]) || i - 1 == numberEnd);
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n) {
          openString = true;
          break;
        }
        if (escaped && p[j] == '\\') {
          j += 2;
          continue;
        }
        if (p[j] == '"') {
          // A doubled quote is one of the string's bytes.
          if (j + 1 < n && p[j + 1] == '"') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      i = j < n ? j : n;
      atStart = false;
      jump = Jump::None;
      continue;
    }
    if (blockComments_ && c == '/' && i + 1 < n && p[i + 1] == '\'') {
      commentDepth_ = 1;
      afterComment = true;
      i += 2;
      continue;
    }
    if (c == '\'') {
      codeEnd = i;
      break;
    }
    if (c == ':' && !toLineEnd) {
      atStart = true;
      afterComment = false;
      statementBegin = n;
      inData = false;
      jump = Jump::None;
      ++i;
      continue;
    }
    // A control byte is taken as a blank: in a FreeBASIC line the loop
    // lays out, the text of a block comment stands masked by one, and the
    // statement goes on after it as after blanks.
    if (IsBlank(c) || static_cast<unsigned char>(c) < 32) {
      if (!IsBlank(c)) afterComment = true;
      ++i;
      continue;
    }
    if (statementBegin == n) {
      statementBegin = i;
      // FreeBASIC: a "#" statement runs to the end of its line, colons and all.
      toLineEnd = table_.rules.directivesToLineEnd && c == '#';
    }
    const bool wordStart = i == 0 || !IsNameByte(p[i - 1]) || i == numberEnd;
    if (inData) {
      // Items, to the colon; REM still begins a comment.
      if (wordStart && (c == 'R' || c == 'r') && IsRemAt(code, i, i)) {
        codeEnd = i;
        break;
      }
      ++i;
      continue;
    }
    if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(p[i + 1]))) {
      std::size_t j = i;
      while (j < n && IsDigit(p[j])) ++j;
      if (atStart && !afterComment && c != '.') {
        // A line number (or QB64's "3.1" label): the statement starts after
        // it, and REM against it begins a comment ("10REM"). Digits after a
        // block comment are neither.
        if (i == statementBegin && j + 3 <= n && Is(code.substr(j, 3), "REM") &&
            (j + 3 == n || !IsNameByte(p[j + 3]))) {
          codeEnd = j;
          break;
        }
        if (table_.dialect == Dialect::Qb64 && j < n && p[j] == '.') {
          // QB64's decimal label: digits, a full stop and digits, then a
          // blank, a colon or the end.
          std::size_t k = j + 1;
          while (k < n && IsDigit(p[k])) ++k;
          if (k == n || IsBlank(p[k]) || p[k] == ':') j = k;
        }
        i = numberEnd = j;
        continue;
      }
      // A number of digits and full stops: a word right after it is read
      // as a word, as in "1THEN" or "3.1then" (and "1E5" gives "E5", no
      // keyword).
      while (j < n && (IsDigit(p[j]) || p[j] == '.')) ++j;
      i = j;
      jump = jump == Jump::Label ? Jump::AfterLabel : Jump::None;
      continue;
    }
    if (c == '.' || (c == '&' && i + 1 < n && IsRadixLetter(p[i + 1]))) {
      // A member ("p.color"), or a number "&HDEF": no keyword in it.
      std::size_t j = i + 1;
      while (j < n && IsNameByte(p[j])) ++j;
      i = j;
      atStart = false;
      jump = Jump::None;
      continue;
    }
    const bool marked = (c == '$' || c == '#') && wordStart && i + 1 < n && IsAsciiLetter(p[i + 1]);
    if (!(IsAsciiLetter(c) || c == '_' || marked)) {
      if (c == ',' && jump == Jump::AfterLabel) {
        jump = Jump::Label;
      } else {
        jump = Jump::None;
      }
      atStart = false;
      ++i;
      continue;
    }
    // A word: letters, digits and "_", after a "$" or "#" of a metacommand
    // or directive.
    const std::size_t start = i;
    std::size_t end = marked ? i + 1 : i;
    while (end < n && IsWordByte(p[end])) ++end;
    if (!marked && end - start == 3 && Is(code.substr(start, 3), "REM") && (end == n || !IsNameByte(p[end])) &&
        (start == 0 || !IsNameByte(p[start - 1]))) {
      codeEnd = start;  // a comment to the end, "rem$" too
      break;
    }
    std::size_t wordEnd = end;  // the keyword's end, a "$" after it included
    bool name = false;
    if (end < n) {
      const char s = p[end];
      const char after = end + 1 < n ? p[end + 1] : '\0';
      if (s == '.' && !fb) {
        // QuickBASIC's names may hold full stops: "left.edge" is one name.
        name = true;
        while (end < n && IsNameByte(p[end])) ++end;
      } else if (s == '$') {
        wordEnd = ++end;
      } else if (s == '%' || s == '~' || s == '`' || s == '@' || (s == '!' && !(fb && after == '"')) ||
                 (s == '&' && !IsRadixLetter(after)) || (s == '#' && !IsWordByte(after))) {
        name = true;  // a type mark: the program's own name
      }
    }
    const std::string_view word = code.substr(start, wordEnd - start);
    std::string_view spelling = name ? std::string_view{} : KeywordIn(table_, word);
    // DATA begins its items, and THEN and ELSE a statement, even where they
    // stand as a label or a field would.
    const bool startsData = atStart && !spelling.empty() && Is(word, "DATA");
    const bool startsStatement = !spelling.empty() && (Is(word, "THEN") || Is(word, "ELSE"));
    if (spelling.empty() && marked) {
      // "#f" of "PRINT #f" and any other mark before a name: the name is read alone.
      ++i;
      atStart = false;
      continue;
    }
    if (!spelling.empty()) {
      if (jump == Jump::Label) {
        spelling = {};
      } else if (atStart && !marked && ColonFollows(code, end) && !HasRole(table_, word, kLone) &&
                 !(fb && IsAccessLabel(word))) {
        spelling = {};  // a label
      } else if (atStart && AsFollows(code, end) && !DeclaresBeforeAs(word)) {
        spelling = {};  // a field of a TYPE
      }
    }
    if (spelling.empty()) {
      jump = jump == Jump::Label ? Jump::AfterLabel : Jump::None;
    } else {
      // A metacommand runs to the end of its line, colons and all
      // ("$RESIZE:ON"); its words stay in upper case, as it is written,
      // where the case is mixed ("$IF WIN THEN", "$END IF").
      if (marked && c == '$' && atStart) metacommand = true;
      Write(code, start, spelling, metacommand && keywordCase_ == KeywordCase::Mixed);
      jump = Is(word, "GOTO") || Is(word, "GOSUB") ? Jump::Label : Jump::None;
    }
    atStart = startsStatement;
    if (startsData) inData = true;
    i = end;
  }
  if (continuation_) {
    const bool goesOn =
        !openString && commentDepth_ == 0 && EndsInContinuation(TrimBlanks(code.substr(0, codeEnd)));
    dataGoesOn_ = goesOn && inData;
  }
  return changed_ ? std::string_view(out_) : code;
}

}  // namespace tavlo
