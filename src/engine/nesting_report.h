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
///
/// A dialect's preprocessor block ("#IF" ... "#ELSE" ... "#ENDIF") is no
/// block of the stack: each branch starts again from the blocks open at
/// its "#IF", so a branch may close a block opened before it ("DO", then
/// "LOOP UNTIL x" in one branch and "LOOP UNTIL y" in the other), and after
/// "#ENDIF" the blocks are those the first branch of code left, as the
/// loop's level is. Branches that end at different levels are told once,
/// at the "#ENDIF": "the branches of #IF at line 2 end at different
/// levels"; a block of branches never closed is told as any block is.
class NestingReport : public NestingObserver {
 public:
  void LevelChanged(std::size_t line, std::string_view code, std::int16_t change) override;
  void BranchesMoved(std::size_t line, std::string_view code, const BranchMove& move) override;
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
  // A block of preprocessor branches, open. What a branch does to the
  // stack is undone for the next branch from the trail, which keeps each
  // block a branch writes over while a block of branches below it may come
  // back; the first branch of code's blocks are kept for its "#ENDIF".
  struct Branches {
    std::uint32_t number = 0;  // BranchMove::block
    std::string word;          // "#IF", "#IFDEF", "$IF"
    std::size_t line = 0;
    std::size_t depth = 0;  // depth_ at the "#IF"
    std::size_t trail = 0;  // trailSize_ at the "#IF"
    std::size_t kept = 0;   // below this the blocks written over go on the trail: depth, or more for an outer one
    std::size_t low = 0;    // the lowest depth_ since the "#IF"
    bool haveFirst = false;
    std::size_t firstLow = 0;    // the first branch of code left open_[firstLow, firstDepth) as first_ holds them
    std::size_t firstDepth = 0;  // (below firstLow, as at the "#IF")
    std::vector<OpenBlock> first;
  };
  struct Overwritten {
    std::size_t slot = 0;
    OpenBlock block;
  };

  // The next block of the stack to open, its old one kept on the trail when
  // a block of branches may have to bring it back.
  OpenBlock& Push();
  // Open blocks as they were when the trail had `size` entries.
  void UndoTo(std::size_t size);
  // The open blocks of branches from the one numbered `number` in; those
  // inside it are closed, as the loop's rules closed them after a fault.
  Branches* BranchesNumbered(std::uint32_t number);
  void CloseInnerBranches();
  void Forget();

  std::vector<OpenBlock> open_;  // the first depth_ are open
  std::size_t depth_ = 0;
  std::vector<Branches> branches_;  // the first branchesOpen_ are open
  std::size_t branchesOpen_ = 0;
  std::vector<Overwritten> trail_;  // the first trailSize_ count
  std::size_t trailSize_ = 0;
  std::string lastCloser_;  // the closer of the last statement that lowered the level
  std::vector<LineProblem> problems_;
};

/// The problems as a compiler gives them, one a line, for standard error:
/// "src/A.BAS:12: NEXT without an open block".
std::string DiagnosticLines(std::string_view path, const std::vector<LineProblem>& problems);

}  // namespace tavlo
