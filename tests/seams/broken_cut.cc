// The statement cut with a fault put in on purpose, for the tests of the
// output guard. The line loop takes the code it writes from three functions
// of format/: SplitLoneStatement, SplitStatementsAtColons and SplitCode.
// Linked with `ld --wrap` for each of them (tests/CMakeLists.txt), every call
// from another object file comes here instead: the real cut runs, then a
// code that ends in a digit loses that digit ("x = 1" becomes "x = ", "100"
// becomes "10"). The comment is left whole, so the fault is in the code
// bytes, which the guard compares.
//
// The names are the functions' mangled names, handed in by the build; a
// change of a signature leaves __real_ without a definition and fails the
// link.
#include <string_view>
#include <vector>

#include "format/code_comment.h"
#include "format/words.h"
#include "text/byte_class.h"

#if !defined(TAVLO_SPLIT_CODE) || !defined(TAVLO_SPLIT_LONE_STATEMENT) || !defined(TAVLO_SPLIT_STATEMENTS_AT_COLONS)
#error "the build hands in the mangled names of the three functions of the cut"
#endif

namespace tavlo::broken_cut {

CodeAndComment RealSplitCode(std::string_view statement, StringRules rules) __asm__("__real_" TAVLO_SPLIT_CODE);
bool RealSplitLoneStatement(std::string_view line, CodeAndComment& parts) __asm__("__real_" TAVLO_SPLIT_LONE_STATEMENT);
void RealSplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table, StringRules rules)
    __asm__("__real_" TAVLO_SPLIT_STATEMENTS_AT_COLONS);

CodeAndComment SplitCode(std::string_view statement, StringRules rules) __asm__("__wrap_" TAVLO_SPLIT_CODE);
bool SplitLoneStatement(std::string_view line, CodeAndComment& parts) __asm__("__wrap_" TAVLO_SPLIT_LONE_STATEMENT);
void SplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table, StringRules rules)
    __asm__("__wrap_" TAVLO_SPLIT_STATEMENTS_AT_COLONS);

namespace {

void LoseALastDigit(std::string_view& code) {
  if (!code.empty() && IsDigit(code.back())) code.remove_suffix(1);
}

}  // namespace

CodeAndComment SplitCode(std::string_view statement, StringRules rules) {
  CodeAndComment parts = RealSplitCode(statement, rules);
  LoseALastDigit(parts.code);
  return parts;
}

bool SplitLoneStatement(std::string_view line, CodeAndComment& parts) {
  if (!RealSplitLoneStatement(line, parts)) return false;
  LoseALastDigit(parts.code);
  return true;
}

void SplitStatementsAtColons(std::string_view line, std::vector<StatementParts>& table, StringRules rules) {
  RealSplitStatementsAtColons(line, table, rules);
  for (StatementParts& statement : table) LoseALastDigit(statement.parts.code);
}

}  // namespace tavlo::broken_cut
