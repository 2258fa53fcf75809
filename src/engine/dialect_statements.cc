// The line loop's ways under a dialect's rules (NestingState): how a line is
// cut, how a statement is classified and laid out, and the pieces of a
// statement continued with "_".
#include "engine/statement_loop.h"

#include <algorithm>

#include "format/lexing.h"

namespace tavlo {

bool StatementLoop::FormatLineInDialect(std::string_view line) {
  const NestingState::LineReading reading = state_->ReadLine(line);
  if (reading.mode == NestingState::LineMode::Verbatim) {
    keptWhole_ = true;
    // The marker is ours even inside a block comment: it goes, to be
    // written afresh where the nesting is still wrong.
    if (line.size() < kNestingMarker.size() || TrimBlanks(line) != kNestingMarker || lastGoesOn_) {
      if (!Write(line)) return false;
    }
    if (reading.endsStatement) {
      const std::int16_t before = level_;
      state_->TakePiece({}, level_);
      TellContinuedChange(before);
    }
    return CheckNesting(true);
  }
  return FormatStatements(reading.text, reading.continues, reading.mode == NestingState::LineMode::Whole);
}

LayoutPlan StatementLoop::PlanInDialect(std::string_view code, std::string_view comment) {
  asmBefore_ = state_->InAsmBody();
  const std::string_view seen = state_->ClassView(code);
  if (seen.empty()) {
    std::int16_t level = level_;
    return PlanLayoutAs(code.empty() ? StatementKind::Plain : StatementKind::Label, 1, code, comment, settings_,
                        level);
  }
  const std::int16_t before = level_;
  const NestingState::Step step = state_->Take(seen, level_);
  if (observer_ != nullptr) {
    const bool branches = step.branches.kind != BranchMove::Kind::None;
    if (state_->continuing()) {
      // The statement goes on on the next lines, which will move the level:
      // the observer hears of it then, at this first piece, unless it is a
      // directive of branches, told of here.
      continuedCode_.assign(code);
      continuedLine_ = lineNumber_;
      continuedBranches_ = branches;
    }
    if (branches) {
      observer_->BranchesMoved(lineNumber_, code, step.branches);
    } else if (level_ != before) {
      observer_->LevelChanged(lineNumber_, code, static_cast<std::int16_t>(level_ - before));
    }
  }
  std::int16_t level = step.layoutLevel;
  const LayoutPlan plan = PlanLayoutAs(step.kind, step.closes, code, comment, settings_, level);
  if (state_->continuing()) pieceBefore_ = static_cast<long>(plan.before) + settings_.indent;
  return plan;
}

bool StatementLoop::WriteContinuation(std::string_view statement, const CodeAndComment* parts, bool marker) {
  const CodeAndComment split =
      marker ? CodeAndComment{} : parts != nullptr ? *parts : SplitCode(statement, strings_);
  const std::int16_t before = level_;
  asmBefore_ = state_->InAsmBody();
  state_->TakePiece(state_->ClassView(split.code), level_);
  TellContinuedChange(before);
  // An old marker that the statement takes as its last piece stays where
  // it is: gone, it would leave the statement to take the next line.
  if (marker) return Write(TrimBlanks(statement));
  if (split.code.empty()) {
    if (!split.comment.empty()) return Write(split.comment);  // a comment alone goes to column 1
    // A statement that closed a block that was not open leaves the level
    // below zero until the check after it: the empty line stands at the
    // level the check starts again from.
    std::int16_t level = std::max<std::int16_t>(level_, 0);
    const LayoutPlan plan = PlanLayoutAs(StatementKind::Plain, 1, {}, {}, settings_, level);
    if (BreakPending()) return false;
    PutLaidOut(plan.before, {}, 0, {});
    return true;
  }
  std::size_t length = LengthWithSpaces(0, pieceBefore_);
  length = LengthWith(length, split.code.size());
  std::size_t after = 0;
  if (!split.comment.empty()) {
    after = 16 - length % 16;
    length = LengthWith(length, after);
  }
  LengthWith(length, split.comment.size());
  if (BreakPending()) return false;
  PutLaidOut(static_cast<std::size_t>(pieceBefore_), split.code, after, split.comment);
  return true;
}

void StatementLoop::TellContinuedChange(std::int16_t before) {
  if (observer_ == nullptr || level_ == before || continuedBranches_) return;
  observer_->LevelChanged(continuedLine_, continuedCode_, static_cast<std::int16_t>(level_ - before));
}

}  // namespace tavlo
