#include "engine/nesting_report.h"

#include <algorithm>
#include <utility>

#include "format/code_comment.h"
#include "format/dialect_table.h"
#include "format/lexing.h"
#include "text/byte_class.h"
#include "text/text.h"

namespace tavlo {
namespace {

// The letters that `text` begins with, after any blanks, as they stand;
// `text` is left behind them. "end  sub x" gives "end", then "sub".
std::string_view TakeLetters(std::string_view& text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t from = at;
  while (at < text.size() && IsAsciiLetter(text[at])) ++at;
  const std::string_view word = text.substr(from, at - from);
  text.remove_prefix(at);
  return word;
}

// Appends `word` to `to`, its letters in upper case.
void AppendUpper(std::string& to, std::string_view word) {
  const std::size_t from = to.size();
  to.append(word);
  for (std::size_t i = from; i < to.size(); ++i) to[i] = UpperByte(to[i]);
}

// The report hears only of statements that moved the level, and those
// begin with a word of their own dialect's table (an access word only in a
// dialect that has them): the words are looked up in every dialect's table.
constexpr const DialectTable* kTables[] = {&kQbTable, &kQb64Table, &kFbTable};

// The word of the opener that a closer ends: NEXT ends FOR, END SUB ends
// SUB, as the tables' rows say; empty for a closer they do not know, whose
// match is not checked.
std::string_view OpenerOf(std::string_view closer) {
  if (closer.starts_with("END ")) return closer.substr(4);
  for (const DialectTable* table : kTables) {
    const BlockWord* const row = WordIn(*table, closer);
    if (row != nullptr && row->kind == KeywordClass::Closes) return row->opener;
  }
  return {};
}

// The name of the directive that `text` begins with, when it begins with
// "#" or "$" and letters (blanks may stand between "#" and its name): the
// mark, and `text` is left behind the name. "# ifdef X" gives '#', then
// "ifdef"; otherwise 0, and `text` stays.
char TakeDirective(std::string_view& text, std::string_view& name) {
  if (text.empty() || (text[0] != '#' && text[0] != '$')) return 0;
  std::string_view after = text.substr(1);
  name = TakeLetters(after);
  if (name.empty()) return 0;
  const char mark = text[0];
  text = after;
  return mark;
}

// Words that only say who may call what follows them: "Private Sub" is a SUB.
bool IsAccessWord(std::string_view word) {
  for (const DialectTable* table : kTables) {
    if (!table->hasAccessWords) continue;
    const BlockWord* const row = WordIn(*table, word);
    if (row != nullptr && row->kind == KeywordClass::Access) return true;
  }
  return false;
}

}  // namespace

void NestingReport::LevelChanged(std::size_t line, std::string_view code, std::int16_t change) {
  // The words are looked at where they stand, their case ignored; only
  // what is kept is upper-cased into the report's own strings, whose room
  // stays from one statement to the next.
  std::string_view rest = code;
  std::string_view word = TakeLetters(rest);
  // Access words may stand in a row ("Private Static Sub"): the block is
  // named by the first word after them.
  while (IsAccessWord(word)) {
    std::string_view after = rest;
    const std::string_view next = TakeLetters(after);
    if (next.empty()) break;
    word = next;
    rest = after;
  }
  // A directive goes by its mark and name, in upper case ("#MACRO").
  const char mark = word.empty() ? TakeDirective(rest, word) : 0;
  // Any other statement that does not begin with a letter goes by its
  // first word, as it stands: no keyword matches it.
  const bool letters = !word.empty();
  if (!letters) word = FirstWordOf(code);
  auto keep = [letters, mark](std::string& to, std::string_view from) {
    to.clear();
    if (mark != 0) to += mark;
    if (letters) {
      AppendUpper(to, from);
    } else {
      to.append(from);
    }
  };
  if (change > 0) {
    bool selectCase = false;
    if (letters && mark == 0 && EqualsUpper(word, "SELECT")) {
      std::string_view after = rest;
      selectCase = EqualsUpper(TakeLetters(after), "CASE");
    }
    for (std::int16_t i = 0; i < change; ++i) {
      OpenBlock& block = Push();
      keep(block.word, word);
      block.selectCase = selectCase;
      block.line = line;
    }
    return;
  }
  std::string& closer = lastCloser_;
  keep(closer, word);
  if (letters && EqualsUpper(word, "END")) {
    if (const std::string_view next = TakeLetters(rest); !next.empty()) {
      closer += ' ';
      AppendUpper(closer, next);
    }
  }
  // Only the innermost block is matched against the closer: a closer that
  // ends several ("NEXT j, i") ends them in their order.
  const std::string_view opener = OpenerOf(closer);
  if (depth_ != 0 && !opener.empty() && change == -1 && open_[depth_ - 1].word != opener) {
    const OpenBlock& block = open_[depth_ - 1];
    problems_.push_back(
        {line, closer + " closes " + block.keyword() + ", opened at line " + std::to_string(block.line)});
  }
  for (int closed = 0; closed < -static_cast<int>(change) && depth_ != 0; ++closed) --depth_;
  if (branchesOpen_ != 0) {
    std::size_t& low = branches_[branchesOpen_ - 1].low;
    low = std::min(low, depth_);
  }
}

void NestingReport::BranchesMoved(std::size_t line, std::string_view code, const BranchMove& move) {
  switch (move.kind) {
    case BranchMove::Kind::Opens: {
      const std::size_t outerKept = branchesOpen_ == 0 ? 0 : branches_[branchesOpen_ - 1].kept;
      if (branchesOpen_ == branches_.size()) branches_.emplace_back();
      Branches& branches = branches_[branchesOpen_++];
      branches.number = move.block;
      std::string_view rest = code;
      std::string_view name;
      branches.word.clear();
      if (const char mark = TakeDirective(rest, name); mark != 0) {
        branches.word += mark;
        AppendUpper(branches.word, name);
      } else {
        branches.word.append(FirstWordOf(code));
      }
      branches.line = line;
      branches.depth = depth_;
      branches.trail = trailSize_;
      branches.kept = std::max(depth_, outerKept);
      branches.low = depth_;
      branches.haveFirst = false;
      return;
    }
    case BranchMove::Kind::Divides: {
      Branches* const branches = BranchesNumbered(move.block);
      if (branches == nullptr) return;
      if (!move.endsNoCode && !branches->haveFirst) {
        // The first branch of code: its blocks are the ones after "#ENDIF".
        branches->haveFirst = true;
        branches->firstLow = branches->low;
        branches->firstDepth = depth_;
        const std::size_t count = depth_ - branches->low;
        if (branches->first.size() < count) branches->first.resize(count);
        for (std::size_t i = 0; i < count; ++i) branches->first[i] = open_[branches->low + i];
      }
      // The next branch starts from the blocks open at the "#IF".
      UndoTo(branches->trail);
      depth_ = branches->depth;
      return;
    }
    case BranchMove::Kind::Closes: {
      Branches* const branches = BranchesNumbered(move.block);
      if (branches == nullptr) return;
      if (move.uneven) {
        problems_.push_back({line, "the branches of " + branches->word + " at line " +
                                       std::to_string(branches->line) + " end at different levels"});
      }
      if (!branches->haveFirst) {
        // This branch was the first of code (or there was none): its blocks stay.
        CloseInnerBranches();
        return;
      }
      UndoTo(branches->trail);
      CloseInnerBranches();
      // `branches` still points at the closed block's room, which stays as
      // it is while the first branch's blocks come back.
      depth_ = branches->firstLow;
      for (std::size_t i = branches->firstLow; i < branches->firstDepth; ++i) {
        Push() = branches->first[i - branches->firstLow];
      }
      return;
    }
    case BranchMove::Kind::None:
      return;
  }
}

NestingReport::OpenBlock& NestingReport::Push() {
  // The blocks of the stack keep their room when they are closed, so that
  // opening the next costs no allocation.
  if (depth_ == open_.size()) {
    open_.emplace_back();
  } else if (branchesOpen_ != 0 && depth_ < branches_[branchesOpen_ - 1].kept) {
    if (trailSize_ == trail_.size()) trail_.emplace_back();
    Overwritten& overwritten = trail_[trailSize_++];
    overwritten.slot = depth_;
    overwritten.block = open_[depth_];
  }
  return open_[depth_++];
}

void NestingReport::UndoTo(std::size_t size) {
  for (; trailSize_ > size; --trailSize_) {
    Overwritten& overwritten = trail_[trailSize_ - 1];
    std::swap(open_[overwritten.slot], overwritten.block);
  }
}

NestingReport::Branches* NestingReport::BranchesNumbered(std::uint32_t number) {
  std::size_t at = branchesOpen_;
  while (at != 0 && branches_[at - 1].number != number) --at;
  if (at == 0) return nullptr;
  while (branchesOpen_ > at) CloseInnerBranches();
  return &branches_[at - 1];
}

void NestingReport::CloseInnerBranches() {
  const std::size_t low = branches_[--branchesOpen_].low;
  if (branchesOpen_ == 0) {
    trailSize_ = 0;  // no branch is left to come back to
  } else {
    std::size_t& outerLow = branches_[branchesOpen_ - 1].low;
    outerLow = std::min(outerLow, low);
  }
}

void NestingReport::Forget() {
  depth_ = 0;
  branchesOpen_ = 0;
  trailSize_ = 0;
}

void NestingReport::NestingBroken(std::size_t line, std::int16_t level) {
  // Below zero: the closer just seen had no block to close. (The level
  // cannot go round past 32767 into the negative: the indentation of so
  // deep a block is more than a line may hold, a run-time error first.)
  if (level < 0) {
    problems_.push_back({line, (lastCloser_.empty() ? std::string("a block end") : lastCloser_) +
                                   " without an open block"});
  } else {
    // The blocks and the blocks of branches still open, in the order of their lines.
    std::size_t block = 0;
    std::size_t branches = 0;
    while (block < depth_ || branches < branchesOpen_) {
      if (branches < branchesOpen_ && (block == depth_ || branches_[branches].line < open_[block].line)) {
        problems_.push_back({branches_[branches].line, branches_[branches].word + " is never closed"});
        ++branches;
      } else {
        problems_.push_back({open_[block].line, open_[block].keyword() + " is never closed"});
        ++block;
      }
    }
  }
  Forget();
}

std::string DiagnosticLines(std::string_view path, const std::vector<LineProblem>& problems) {
  std::string lines;
  for (const LineProblem& problem : problems) {
    lines.append(path).append(":").append(std::to_string(problem.line)).append(": ").append(problem.message);
    lines += '\n';
  }
  return lines;
}

}  // namespace tavlo
