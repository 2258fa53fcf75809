#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_loop.h"

namespace tavlo {

/// A problem found in a module: its source line (from 1) and what to say.
struct LineProblem {
  std::size_t line = 0;
  std::string message;
  bool operator==(const LineProblem&) const = default;
};

/// Follows the open blocks of a module, their keywords and lines on a stack
/// beside the loop's level, and says where the nesting went wrong: a closer
/// with no block open ("NEXT without an open block"), a closer of another
/// kind than the innermost block ("END SUB closes FOR, opened at line 3"),
/// and each block still open at the end, at its opener ("FOR is never
/// closed"). The stack is emptied where the loop starts again at level 0.
class NestingReport : public NestingObserver {
 public:
  void LevelChanged(std::size_t line, std::string_view code, std::int16_t change) override;
  void NestingBroken(std::size_t line, std::int16_t level) override;

  /// What was found so far, in the order it was found.
  const std::vector<LineProblem>& problems() const { return problems_; }

 private:
  struct OpenBlock {
    std::string word;  // the word its closer names or implies: "FOR", "SELECT"
    bool selectCase = false;
    std::size_t line = 0;
    // What the report calls it: "FOR", "SELECT CASE".
    std::string keyword() const { return selectCase ? std::string("SELECT CASE") : word; }
  };
  std::vector<OpenBlock> open_;  // the first depth_ are open
  std::size_t depth_ = 0;
  std::string lastCloser_;  // the closer of the last statement that lowered the level
  std::vector<LineProblem> problems_;
};

/// The problems as a compiler gives them, one a line, for standard error:
/// "src/A.BAS:12: NEXT without an open block".
std::string DiagnosticLines(std::string_view path, const std::vector<LineProblem>& problems);

}  // namespace tavlo
