// Every word of every dialect's table, in any case, classified as its row
// says: by the classification itself and through the line loop, which cuts
// the lines with the 16-byte scans where the build has them and byte by byte
// where it has not.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/format_module.h"
#include "format/classify.h"
#include "format/code_comment.h"
#include "format/dialect_table.h"
#include "format/nesting_state.h"

namespace tavlo {
namespace {

using K = StatementKind;

constexpr Dialect kDialects[] = {Dialect::Qb, Dialect::Qb64, Dialect::Fb};

// A statement of the row's word and what it is, as the row's class says.
struct Sample {
  std::string tail;  // what follows the word
  StatementKind kind;
  bool faults = false;  // it breaks a rule of the dialect's blocks
};

std::vector<Sample> SamplesOf(const DialectTable& table, const BlockWord& row) {
  using C = KeywordClass;
  switch (row.kind) {
    case C::None:
      return {{" x", K::Plain}};
    case C::Opens:
      return {{" x", K::Open}, {"", K::Open}};
    case C::If:
      return {{" x THEN", K::Open}, {" x Then y = 1", K::Plain}};
    case C::Def:
      return {{" FNA(X)", K::Open}, {" FNA(X) = X", K::Plain}, {" SEG", K::Plain}};
    case C::End: {
      std::vector<Sample> samples = {{" 1", K::Plain}, {"", K::Plain}, {" x", K::Plain}};
      for (const BlockWord& ended : table.words) {
        if ((ended.roles & kAfterEnd) == 0) continue;
        // With no library open, END DECLARE ends nothing and is a fault.
        const bool library = ended.body == BlockBody::Library;
        samples.push_back({" " + std::string(ended.word), library ? K::Plain : K::Close, library});
      }
      return samples;
    }
    case C::Type:
      return {{" T", K::Open}, {"", K::Plain}, {"(0, 3)", K::Plain}};
    case C::NewType:
      return {{" T", K::Open}, {"", K::Plain}, {" T AS U", K::Plain}, {" T as U", K::Plain}};
    case C::Divides:
      return {{" x", K::Middle}, {"", K::Middle}};
    case C::Closes:
      return {{"", K::Close}, {" x", K::Close}};
    case C::Access: {
      std::vector<Sample> samples = {{" x", K::Plain}, {" STATIC SUB F", K::Open}};
      for (const BlockWord& next : table.words) {
        if ((next.roles & kAfterAccess) == 0 || next.kind == C::Access) continue;
        samples.push_back({" " + std::string(next.word) + " F", K::Open});
      }
      return samples;
    }
    case C::OpensUnlessSet:
      return {{" F", K::Open}, {" = 1", K::Plain}, {"= 1", K::Plain}};
    case C::OpensUnlessAs:
      return {{" N", K::Open}, {"", K::Open}, {" AS LONG", K::Plain}};
    case C::Operator:
      return {{" +(a AS T) AS T", K::Open}, {" = x", K::Plain}, {" = (a AS T) AS T", K::Open}};
    case C::Named:
      return {{" Foo()", K::Open}, {"()", K::Plain}};
    case C::BeforeString:
      return {{" \"C\"", K::Open}, {" x", K::Plain}};
    case C::Alone:
      return {{"", K::Open}, {" mov eax, 1", K::Plain}};
    case C::Library:
      return {{" LIBRARY", K::Open}, {" DYNAMIC LIBRARY \"x\"", K::Open}, {" SUB F", K::Plain}};
  }
  return {};
}

// The word in four mixes of cases: upper, lower and two mixed.
std::vector<std::string> CasesOf(std::string_view word) {
  std::vector<std::string> words(4, std::string(word));
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    words[1][i] = lower;
    words[i % 2 == 0 ? 2 : 3][i] = lower;
  }
  return words;
}

struct Classified {
  StatementKind kind;
  bool fault;
};

// The statement at level 1, as the dialect's classification finds it.
Classified Classify(Dialect dialect, const std::string& code) {
  if (dialect == Dialect::Qb) {
    StatementKind kind = K::Plain;
    ClassifyStatement(code, FirstWordOf(code), kind);
    return {kind, false};
  }
  NestingState state(dialect);
  std::int16_t level = 1;
  const StatementKind kind = state.Take(code, level).kind;
  return {kind, state.TakeFault()};
}

std::size_t LeadingSpaces(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

// The lines of the module "DO", the statement, "x = 1" as the loop lays
// them out with the default settings.
std::vector<std::string> Formatted(Dialect dialect, const std::string& statement) {
  FormatSettings settings;
  settings.dialect = dialect;
  const std::string out = FormatModuleText("DO\r\n" + statement + "\r\nx = 1\r\n", settings);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(DialectWordsTest, EveryWordClassifiedAsItsRowSays) {
  for (const Dialect dialect : kDialects) {
    const DialectTable& table = TableOf(dialect);
    for (const BlockWord& row : table.words) {
      for (const Sample& sample : SamplesOf(table, row)) {
        for (const std::string& word : CasesOf(row.word)) {
          const std::string code = word + sample.tail;
          SCOPED_TRACE(std::string(DialectName(dialect)) + ": " + code);
          const Classified got = Classify(dialect, code);
          EXPECT_EQ(got.kind, sample.kind);
          EXPECT_EQ(got.fault, sample.faults);
        }
      }
      // Before a colon the word is a label, unless it stands alone.
      for (const std::string& word : CasesOf(row.word)) {
        SCOPED_TRACE(std::string(DialectName(dialect)) + ": " + word + ":");
        const bool label = Classify(dialect, word + ":").kind == K::Label;
        EXPECT_EQ(label, (row.roles & kLone) == 0);
      }
    }
  }
}

// The same through the whole loop, the statement inside a DO: where it and
// the line after it stand tells its kind.
TEST(DialectWordsTest, EveryWordLaidOutAsItsRowSays) {
  struct Place {
    std::size_t statement;
    std::size_t next;
  };
  auto placeOf = [](StatementKind kind) {
    switch (kind) {
      case K::Open:
        return Place{11, 14};
      case K::Close:
        return Place{8, 8};
      case K::Middle:
        return Place{8, 11};
      default:
        return Place{11, 11};
    }
  };
  for (const Dialect dialect : kDialects) {
    const DialectTable& table = TableOf(dialect);
    for (const BlockWord& row : table.words) {
      for (const Sample& sample : SamplesOf(table, row)) {
        if (sample.faults) continue;  // a fault adds the marker line
        for (const std::string& word : CasesOf(row.word)) {
          const std::string code = word + sample.tail;
          SCOPED_TRACE(std::string(DialectName(dialect)) + ": " + code);
          const std::vector<std::string> lines = Formatted(dialect, code);
          ASSERT_GE(lines.size(), 3u);
          EXPECT_EQ(lines[1].substr(LeadingSpaces(lines[1])), code);
          const Place want = placeOf(sample.kind);
          EXPECT_EQ(LeadingSpaces(lines[1]), want.statement);
          EXPECT_EQ(LeadingSpaces(lines[2]), want.next);
        }
      }
      // A word that does not stand alone makes a label of "WORD: x = 2",
      // in column 1; one that does is a statement.
      if (row.word == "?") continue;
      for (const std::string& word : CasesOf(row.word)) {
        SCOPED_TRACE(std::string(DialectName(dialect)) + ": " + word + ": x = 2");
        const std::vector<std::string> lines = Formatted(dialect, word + ": x = 2");
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(LeadingSpaces(lines[1]) == 0, (row.roles & kLone) == 0) << lines[1];
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
