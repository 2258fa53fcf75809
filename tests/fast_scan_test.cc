// The statement splitter, the lone-statement cut and the code/comment split
// read a statement through one reader that skips ahead to the few bytes
// that can matter, handed to it 16 bytes at a time for the colon and from a
// byte set otherwise. These tests hold every way in to it to the rules read
// byte by byte, on many generated lines full of the tokens those rules look
// for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/code_comment.h"
#include "format/lexing.h"
#include "format/words.h"
#include "random.h"
#include "statement_cuts.h"

namespace tavlo {
namespace {

class Lines {
 public:
  std::string Next() {
    static constexpr std::string_view kTokens[] = {
        "THEN", "then", "tHeN", "THE", "HEN", "EN", "N",    "REM", "rem", "ReM", "RE", "EM",  "M",
        "R",    "H",    "\"",   "'",  ":",   "::", " ",    "  ",  "\t",  "$",   "x",  "x1", "_",
        "." ,   "9",    "PRINT", "IF", "a=1", "PREMIUM", "REMAINDER", "X.REM", "REM_", "then:", "\"a:b\"",
        "10",   "007",  ": 20", "30REM", "4rem", "!",   "!\"", "\\", "\\\"", "x!\"", "\"\""};
    std::string line;
    const std::size_t count = Below(24);
    for (std::size_t k = 0; k < count; ++k) line += kTokens[Below(std::size(kTokens))];
    return line;
  }

 private:
  std::size_t Below(std::size_t n) { return random_.Below(n); }
  testing_support::Random random_{2024};
};

std::vector<std::string> Split(std::string_view line, std::string_view delimiters) {
  std::vector<std::string_view> table;
  SplitStatements(line, delimiters, table);
  return {table.begin(), table.end()};
}

// Any delimiters but the colon alone are found from a byte set of their own;
// a delimiter that never occurs changes nothing else, so both sources of
// candidates must cut alike.
TEST(FastScanTest, SplitterLooksAtTheLettersThatMatter) {
  Lines lines;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = lines.Next();
    SCOPED_TRACE(line);
    ASSERT_EQ(Split(line, ":"), Split(line, ":Q"));
  }
}

// Cutting a line at blanks and commas word by word gives the words the
// splitter gives.
TEST(FastScanTest, WordByWordAsTheSplitter) {
  Lines lines;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = lines.Next() + (round % 2 == 0 ? " , " : ",") + lines.Next();
    SCOPED_TRACE(line);
    std::vector<std::string> words;
    std::string_view rest = line;
    for (std::string_view word = NextWord(rest, " ,", WordRules::SourceText); !word.empty();
         word = NextWord(rest, " ,", WordRules::SourceText)) {
      words.emplace_back(word);
    }
    if (words.empty()) words.emplace_back();
    ASSERT_EQ(Split(line, " ,"), words);
  }
}

void ExpectOnePassAsTwoSteps(const std::string& line) {
  for (const std::string_view delimiters : {":", ":Q"}) {
    std::vector<std::string_view> statements;
    SplitStatements(line, delimiters, statements);
    std::vector<StatementParts> table;
    if (delimiters == ":") {
      SplitStatementsAtColons(line, table);
    } else {
      SplitStatementsAndCode(line, delimiters, table);
    }
    ASSERT_EQ(table.size(), statements.size()) << delimiters;
    for (std::size_t k = 0; k < table.size(); ++k) {
      const CodeAndComment want = SplitCode(statements[k]);
      ASSERT_EQ(table[k].text, statements[k]) << delimiters;
      ASSERT_EQ(table[k].parts.code, want.code) << delimiters;
      ASSERT_EQ(table[k].parts.comment, want.comment) << delimiters;
    }
  }
}

// Cutting and splitting in one pass gives what cutting and then splitting
// each statement gives, whichever way the line is cut.
TEST(FastScanTest, OnePassCutsAndSplitsAsTheTwoSteps) {
  Lines lines;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = lines.Next();
    SCOPED_TRACE(line);
    ExpectOnePassAsTwoSteps(line);
  }
}

// The same on lines of up to a few hundred bytes, so that THEN, REM, strings
// and comments fall across every place of the 16-byte steps of the scan, at
// the start of a line, in its middle and in its last bytes.
TEST(FastScanTest, OnePassCutsLongLinesAsTheTwoSteps) {
  Lines lines;
  for (int round = 0; round < 4000; ++round) {
    std::string line;
    const int pieces = 1 + round % 12;
    for (int k = 0; k < pieces; ++k) line += lines.Next() + (k % 3 == 0 ? ":" : " ");
    for (std::size_t cut = 0; cut < 20 && cut < line.size(); ++cut) {
      const std::string shorter = line.substr(0, line.size() - cut);
      SCOPED_TRACE(shorter);
      ExpectOnePassAsTwoSteps(shorter);
    }
  }
}

// The cut without a table says yes exactly when the cut with one gives a
// single statement, the whole line, whose code begins with neither a digit
// nor "$", and then splits it alike.
void ExpectLoneAsTable(const std::string& line) {
  std::vector<StatementParts> table;
  SplitStatementsAtColons(line, table);
  const bool lone = table.size() == 1 && table[0].text == line &&
                    (table[0].parts.code.empty() || (table[0].parts.code[0] != '$' && !IsDigit(table[0].parts.code[0])));
  CodeAndComment parts;
  ASSERT_EQ(SplitLoneStatement(line, parts), lone);
  if (lone) {
    ASSERT_EQ(parts.code, table[0].parts.code);
    ASSERT_EQ(parts.comment, table[0].parts.comment);
  }
}

TEST(FastScanTest, LoneStatementCutAsTheTable) {
  Lines lines;
  int lone = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line = lines.Next();
    // Lines of several pieces, so that their events fall across the 16-byte
    // steps, most of them without a colon.
    for (int k = round % 4; k > 0; --k) line += " " + lines.Next();
    if (round % 2 == 0) std::erase(line, ':');
    SCOPED_TRACE(line);
    ExpectLoneAsTable(line);
    CodeAndComment parts;
    lone += SplitLoneStatement(line, parts) ? 1 : 0;
  }
  EXPECT_GT(lone, 5000);
  for (const std::string line : {"", " ", "\t", ":", "x:", "9", " $X", "' a: b", "IF a THEN b: c", "x REM: y"}) {
    SCOPED_TRACE(line);
    ExpectLoneAsTable(line);
  }
}

// The REM keyword read byte by byte, from the statement's first byte: the
// three letters in any case with no name byte after them, and before them
// nothing, or no name byte, or only blanks and then digits since the
// statement began.
bool RemKeywordAt(std::string_view statement, std::size_t i) {
  if (statement.size() < i + 3) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    if ((statement[i + k] & 0xDF) != "REM"[k]) return false;
  }
  if (statement.size() > i + 3 && IsNameByte(statement[i + 3])) return false;
  if (i == 0 || !IsNameByte(statement[i - 1])) return true;
  std::size_t k = 0;
  while (k < i && IsBlank(statement[k])) ++k;
  const std::size_t digits = k;
  while (k < i && IsDigit(statement[k])) ++k;
  return k == i && k > digits;
}

// The strings of a statement read byte by byte: a quote opens one up to the
// next. Under StringRules::Escapes a quote after a "!" that ends no name
// opens one in which a backslash takes the byte after it and a doubled
// quote is a quote.
class StringsByteByByte {
 public:
  explicit StringsByteByByte(StringRules rules) : rules_(rules) {}
  bool inString() const { return inString_; }
  // Takes the byte at `i` of `text`, the statement; returns how many bytes
  // it took, 2 where an escape or a doubled quote takes the next one too.
  std::size_t Take(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (inString_) {
      if (escapes_ && (c == '\\' || (c == '"' && i + 1 < text.size() && text[i + 1] == '"'))) return 2;
      if (c == '"') inString_ = false;
    } else if (c == '"') {
      inString_ = true;
      escapes_ = rules_ == StringRules::Escapes && i >= 1 && text[i - 1] == '!' && (i == 1 || !IsNameByte(text[i - 2]));
    }
    return 1;
  }

 private:
  StringRules rules_;
  bool inString_ = false;
  bool escapes_ = false;
};

// The cut at colons read byte by byte: a metacommand takes the rest of the
// line; a quote opens a string (StringsByteByByte); outside strings an
// apostrophe or REM keyword starts a comment that runs to the end of the
// line; THEN, even inside a string, keeps every later colon in the
// statement; runs of colons part statements.
std::vector<std::string> CutByteByByte(std::string_view line, StringRules rules) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  while (start < line.size() && line[start] == ':') ++start;
  while (start < line.size()) {
    const std::string_view rest = line.substr(start);
    std::size_t end = rest.size();
    if (!IsMetacommand(rest)) {
      StringsByteByByte strings(rules);
      bool afterThen = false;
      for (std::size_t i = 0; i < rest.size();) {
        if (i >= 3 && EqualsUpper(rest.substr(i - 3, 4), "THEN")) afterThen = true;
        if (rest[i] == '"' || strings.inString()) {
          i += strings.Take(rest, i);
          continue;
        }
        if (rest[i] == '\'' || RemKeywordAt(rest, i)) break;
        if (!afterThen && rest[i] == ':') {
          end = i;
          break;
        }
        ++i;
      }
    }
    statements.emplace_back(rest.substr(0, end));
    start += end;
    while (start < line.size() && line[start] == ':') ++start;
  }
  if (statements.empty()) statements.emplace_back();
  return statements;
}

TEST(FastScanTest, SplitterCutsAsReadByteByByte) {
  Lines lines;
  for (int round = 0; round < 20000; ++round) {
    std::string line = lines.Next();
    for (int k = round % 3; k > 0; --k) line += lines.Next();
    SCOPED_TRACE(line);
    ASSERT_EQ(Split(line, ":"), CutByteByByte(line, StringRules::Plain));
    for (const StringRules rules : {StringRules::Plain, StringRules::Escapes}) {
      std::vector<StatementParts> table;
      SplitStatementsAtColons(line, table, rules);
      std::vector<std::string> got;
      for (const StatementParts& statement : table) got.emplace_back(statement.text);
      ASSERT_EQ(got, CutByteByByte(line, rules)) << (rules == StringRules::Escapes ? "with escapes" : "plain");
    }
  }
}

// The comment rule read byte by byte: outside strings the first apostrophe
// or REM keyword starts the comment; a metacommand has none. The code is
// trimmed of blanks, but for those at the end of a string that its line
// leaves open.
CodeAndComment ByteByByte(std::string_view statement, StringRules rules) {
  std::size_t start = std::string_view::npos;
  bool open = false;
  if (!IsMetacommand(statement)) {
    StringsByteByByte strings(rules);
    for (std::size_t i = 0; i < statement.size();) {
      if (statement[i] == '"' || strings.inString()) {
        i += strings.Take(statement, i);
        continue;
      }
      if (statement[i] == '\'' || RemKeywordAt(statement, i)) {
        start = i;
        break;
      }
      ++i;
    }
    open = start == std::string_view::npos && strings.inString();
  }
  CodeAndComment parts;
  if (start == std::string_view::npos) {
    parts.code = statement;
  } else {
    std::string_view before = TrimTrailing(statement.substr(0, start), kBlankSet);
    parts.code = before;
    parts.comment = before.empty() ? statement : statement.substr(before.size());
  }
  parts.code = TrimLeading(parts.code, kBlankSet);
  if (!open) parts.code = TrimTrailing(parts.code, kBlankSet);
  parts.comment = TrimTrailing(TrimLeading(parts.comment, kBlankSet), kBlankSet);
  return parts;
}

TEST(FastScanTest, CodeAndCommentSplitAsReadByteByByte) {
  Lines lines;
  for (int round = 0; round < 20000; ++round) {
    const std::string statement = lines.Next();
    SCOPED_TRACE(statement);
    for (const StringRules rules : {StringRules::Plain, StringRules::Escapes}) {
      const CodeAndComment want = ByteByByte(statement, rules);
      const CodeAndComment got = SplitCode(statement, rules);
      ASSERT_EQ(got.code, want.code);
      ASSERT_EQ(got.comment, want.comment);
    }
  }
}

}  // namespace
}  // namespace tavlo
