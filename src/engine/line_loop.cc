#include "engine/line_loop.h"

#include <vector>

#include "engine/verbatim_region.h"
#include "engine/masked_sink.h"
#include "format/code_comment.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
#include "format/nesting_state.h"
#include "format/words.h"
#include "text/number_text.h"
#include "text/numeric_value.h"

namespace tavlo {
namespace {

// "Again" in "Again: x = x + 1": a letter, then letters, digits and full stops,
// and no statement that stands alone in `dialect`.
bool IsLabelWord(std::string_view statement, Dialect dialect) {
  const std::string_view word = TrimBlanks(statement);
  if (word.empty() || !IsAsciiLetter(word[0])) return false;
  for (char c : word) {
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '.') return false;
  }
  return !IsLoneStatement(word, dialect);
}

bool IsCommentLine(std::string_view text) { return !text.empty() && (text[0] == '\'' || IsRemAt(text, 0)); }

// The length of the run of digits that `text` begins with.
std::size_t DigitRun(std::string_view text) {
  std::size_t q = 0;
  while (q < text.size() && IsDigit(text[q])) ++q;
  return q;
}

// Whether the run of digits `digits` is a line number: its value, written as
// a line number is written, gives back its digits after its leading zeros,
// so that the number line stands for exactly the digits it was cut from.
// "00200" is one (" 200 "); "0", "9007199254740993" (" 9007199254740992 ")
// and "99999999999999999999" (" 1D+20 ") are not. `line` is then the
// number line.
bool IsLineNumber(std::string_view digits, Text& line) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  const std::size_t significant = digits.size() - zeros;
  // Written out plainly a whole number has at most 16 digits; a longer run
  // never comes back as it was.
  if (significant == 0 || significant > 16) return false;
  line = numberText(numericValue(digits));
  return line.size() == significant + 2 && std::string_view(line).substr(1, significant) == digits.substr(zeros);
}

// The same when only the answer counts.
bool IsLineNumber(std::string_view digits) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  // Up to 15 digits are a whole number a double holds exactly.
  if (digits.size() <= 15) return zeros < digits.size();
  Text line;
  return IsLineNumber(digits, line);
}

class Loop {
 public:
  Loop(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
       const BreakTrap& breakTrap, LayoutFunction layout, const ModulePart& part, NestingState* state)
      : reader_(reader),
        lines_(sink),
        sink_(&sink),
        settings_(settings),
        speaker_(speaker),
        breakTrap_(breakTrap),
        layout_(layout),
        level_(part.level),
        endsModule_(part.endsModule),
        writesTail_(part.writesTail),
        levelChanges_(part.levelChanges),
        observer_(part.levelChanges == nullptr ? part.observer : nullptr),
        state_(state) {}

  std::int16_t level() const { return level_; }

  LoopEnd Run() {
    while (!reader_.AtEnd()) {  // a module of no lines has none
      if (breakTrap_.Pending()) return LoopEnd::Break;
      std::string_view line;
      if (reader_.ReadLine(line) == ReadStatus::Interrupted) return LoopEnd::Break;
      ++lineNumber_;
      lines_.SourceLine(line);
      if (!FormatSourceLine(line)) return LoopEnd::Break;
    }
    return writesTail_ && reader_.EndedAtCtrlZ() ? WriteTail() : LoopEnd::Finished;
  }

 private:
  // The module's bytes from its Ctrl-Z on, when they are more than padding.
  LoopEnd WriteTail() {
    if (breakTrap_.Pending()) return LoopEnd::Break;
    std::string tail;
    if (reader_.ReadTail(tail) == ReadStatus::Interrupted) return LoopEnd::Break;
    if (tail.empty()) return LoopEnd::Finished;
    lines_.SourceTail(tail);
    if (breakTrap_.Pending()) return LoopEnd::Break;
    lines_.WriteTail(tail);
    return LoopEnd::Finished;
  }

  bool Write(std::string_view text) {
    if (breakTrap_.Pending()) return false;
    sink_->WriteLine(text);
    return true;
  }

  // Between "' tavlo: off" and "' tavlo: on" a line is written as it
  // stands; its statements are followed only for the nesting level, and
  // nothing is added between the lines.
  bool FormatSourceLine(std::string_view line) {
    const VerbatimMarker marker = VerbatimMarkerOf(line);
    if (!asItStands_ || marker == VerbatimMarker::On) {
      asItStands_ = marker == VerbatimMarker::Off;
      return FormatLine(line);
    }
    sink_ = &unwritten_;
    const bool going = FormatLine(line);
    sink_ = &lines_;
    return going && Write(line);
  }

  bool FormatLine(std::string_view line) {
    if (state_ != nullptr) return FormatLineInDialect(line);
    if (CodeAndComment lone; layout_ == nullptr && SplitLoneStatement(line, lone)) return FormatLoneStatement(lone);
    return FormatStatements(line, false, false);
  }

  // A line under a dialect's rules, which say how it is cut: as it is (in
  // a block comment), whole, or at its colons, maybe as the rest of a
  // statement continued above.
  bool FormatLineInDialect(std::string_view line) {
    const NestingState::LineReading reading = state_->ReadLine(line);
    if (reading.mode == NestingState::LineMode::Verbatim) {
      // The marker is ours even inside a block comment: it goes, to be
      // written afresh where the nesting is still wrong.
      if (line.size() < kNestingMarker.size() || TrimBlanks(line) != kNestingMarker) {
        if (!Write(line)) return false;
      }
      return CheckNesting(true);
    }
    return FormatStatements(reading.text, reading.continues, reading.mode == NestingState::LineMode::Whole);
  }

  // The line cut into its statements (one when `whole`), each laid out and
  // written; when `continues`, the first is the next piece of a statement
  // continued above.
  bool FormatStatements(std::string_view line, bool continues, bool whole) {
    const std::string_view trimmedLine = trimSpacesRight(line);
    const bool colonFlag = !trimmedLine.empty() && trimmedLine.back() == ':';
    if (whole) {
      table_.clear();
      table_.push_back(StatementParts{line, SplitCode(line)});
    } else {
      SplitStatementsAtColons(line, table_);
      if (state_ != nullptr) state_->JoinDirectives(line, table_);
    }
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (breakTrap_.Pending()) return false;
      std::string_view statement = table_[i].text;
      const CodeAndComment* parts = &table_[i].parts;  // until the statement changes
      const bool last = i + 1 == table_.size();
      // A statement continued with "_" goes on in the next one, on this
      // line after a colon or on the next: written on a line of its own it
      // would go on there too.
      const bool piece = (i == 0 && continues) || (state_ != nullptr && state_->continuing());
      if (last && colonFlag) {
        // A colon-ended line gives its colon back to its last statement,
        // unless that already ends in one (a comment such as "' Main loop:").
        std::string_view trimmed = trimSpacesRight(statement);
        if (trimmed.empty() || trimmed.back() != ':') {
          statement = WithColon(statement);
          parts = nullptr;
        }
      } else if (i == 0 && !last && !piece && IsLabelWord(statement, settings_.dialect)) {
        // "Again: x = x + 1" keeps its label. The colon goes back against the
        // word, so "Again : x" keeps one too rather than becoming "Again :".
        statement = WithColon(TrimTrailing(statement, kBlankSet));
        parts = nullptr;
      }
      // A statement shorter than the marker cannot be one.
      const bool marker = statement.size() >= kNestingMarker.size() && TrimBlanks(statement) == kNestingMarker;
      if (piece) {
        if (!WriteContinuation(statement, parts, marker)) return false;
      } else if (!marker) {
        if (!WriteStatement(statement, parts)) return false;
      }
      if (!CheckNesting(last)) return false;
    }
    return true;
  }

  // The common line: one statement, all of the line, that begins with no
  // line number. It goes as FormatLine would take it, without the table:
  // a colon at its end is its own already, it is no label, and it is
  // dropped when it is a marker line.
  bool FormatLoneStatement(const CodeAndComment& parts) {
    if (breakTrap_.Pending()) return false;
    if (!parts.code.empty() || parts.comment != kNestingMarker) {
      const LayoutPlan plan = Plan(parts.code, parts.comment, FirstWordOf(parts.code));
      if (breakTrap_.Pending()) return false;
      if (parts.code.empty() && !parts.comment.empty()) {
        sink_->WriteLine(parts.comment);  // a comment alone goes to column 1
      } else {
        sink_->WriteLaidOut(plan.before, parts.code, plan.after, parts.comment);
      }
    }
    return CheckNesting(true);
  }

  // PlanLayout for the statement at the current level, which it moves;
  // when only the nesting is followed, the change is noted instead.
  LayoutPlan Plan(std::string_view code, std::string_view comment, std::string_view firstWord) {
    if (levelChanges_ == nullptr) {
      if (observer_ == nullptr) {
        return state_ != nullptr ? PlanInDialect(code, comment) : PlanLayout(code, comment, firstWord, settings_, level_);
      }
      const std::int16_t before = level_;
      const LayoutPlan plan =
          state_ != nullptr ? PlanInDialect(code, comment) : PlanLayout(code, comment, firstWord, settings_, level_);
      if (level_ != before) observer_->LevelChanged(lineNumber_, code, static_cast<std::int16_t>(level_ - before));
      return plan;
    }
    std::int16_t change = 0;
    const LayoutPlan plan = PlanLayout(code, comment, firstWord, settings_, change);
    if (change != 0) levelChanges_->push_back(change);
    return plan;
  }

  // Plan for a dialect's statement: its rules classify it and move the
  // level. A statement with no code but a block comment stands in column 1,
  // as a lone comment does.
  LayoutPlan PlanInDialect(std::string_view code, std::string_view comment) {
    const std::string_view seen = state_->ClassView(code);
    if (seen.empty()) {
      std::int16_t level = level_;
      return PlanLayoutAs(code.empty() ? StatementKind::Plain : StatementKind::Label, 1, code, comment, settings_,
                          level);
    }
    const NestingState::Step step = state_->Take(seen, level_);
    if (observer_ != nullptr && state_->continuing()) {
      // The statement goes on on the next lines, which will move the level:
      // the observer hears of it then, at this first piece.
      continuedCode_.assign(code);
      continuedLine_ = lineNumber_;
    }
    std::int16_t level = step.layoutLevel;
    const LayoutPlan plan = PlanLayoutAs(step.kind, step.closes, code, comment, settings_, level);
    if (state_->continuing()) pieceBefore_ = static_cast<long>(plan.before) + settings_.indent;
    return plan;
  }

  // The next piece of a statement continued with "_": its line goes one
  // indentation step right of the statement's first line, a comment after
  // it at the next multiple of 16 columns. A marker line or a piece with
  // no code ends the statement.
  bool WriteContinuation(std::string_view statement, const CodeAndComment* parts, bool marker) {
    const CodeAndComment split =
        marker ? CodeAndComment{} : parts != nullptr ? *parts : SplitCode(statement);
    const std::int16_t before = level_;
    state_->TakePiece(state_->ClassView(split.code), level_);
    TellContinuedChange(before);
    if (marker) return true;
    if (split.code.empty()) {
      if (!split.comment.empty()) return Write(split.comment);  // a comment alone goes to column 1
      std::int16_t level = level_;
      const LayoutPlan plan = PlanLayoutAs(StatementKind::Plain, 1, {}, {}, settings_, level);
      if (breakTrap_.Pending()) return false;
      sink_->WriteLaidOut(plan.before, {}, 0, {});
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
    if (breakTrap_.Pending()) return false;
    sink_->WriteLaidOut(static_cast<std::size_t>(pieceBefore_), split.code, after, split.comment);
    return true;
  }

  // After a statement: a level below zero, or one left open at the end of
  // the module (after the last statement of the last line), is a nesting
  // error; the alarm sounds, the marker follows and the level starts again
  // at 0. So does a fault against a dialect's block rules, which leaves the
  // level as those rules set it. A statement that goes on on the next line
  // is checked after its last piece. While the last line is read the reader
  // is at the end already, but the statements after the first on that line
  // may still close what is open, so the open blocks count only after its
  // last.
  bool CheckNesting(bool lastOfLine = true) {
    if (levelChanges_ != nullptr) return true;  // the caller follows the level
    const bool moduleEnds = lastOfLine && reader_.AtEnd() && AtModuleEnd();
    bool fault = false;
    if (state_ != nullptr) {
      if (state_->continuing()) {
        if (!moduleEnds) return true;
        const std::int16_t before = level_;
        state_->FinishStatement(level_);
        TellContinuedChange(before);
      }
      fault = state_->TakeFault();
    }
    // A fault and a level gone wrong are flagged each on its own, so that a
    // second run, which finds the first marker after the statement and the
    // second at the end, writes the same.
    if (fault && !Flag()) return false;
    if (level_ < 0 || (moduleEnds && level_ != 0)) {
      if (observer_ != nullptr) observer_->NestingBroken(lineNumber_, level_);
      if (!Flag()) return false;
      level_ = 0;
      if (state_ != nullptr) state_->Forget();
    }
    return true;
  }

  // Whether the reader's end, once it is there, is the module's: a Ctrl-Z
  // ends the module in whatever part it stands.
  bool AtModuleEnd() const { return endsModule_ || reader_.EndedAtCtrlZ(); }

  // The observer hears how a statement continued over several lines moved
  // the level, at its first piece.
  void TellContinuedChange(std::int16_t before) {
    if (observer_ == nullptr || level_ == before) return;
    observer_->LevelChanged(continuedLine_, continuedCode_, static_cast<std::int16_t>(level_ - before));
  }

  // The alarm and the marker line; neither between lines kept as they
  // stand, which get nothing added.
  bool Flag() {
    if (sink_ != &lines_) return true;
    speaker_.Queue(555, 5);
    speaker_.Queue(333, 9);
    return Write(kNestingMarker);
  }

  // The statement with a colon appended; it lives in statement_. The
  // statements of a line are views into it and are not copied otherwise.
  std::string_view WithColon(std::string_view statement) {
    statement_.assign(statement);
    Append(statement_, ":");
    return statement_;
  }

  // Lays out the statement, split already when `parts` is set, and writes
  // it; a leading line number goes on a line of its own and the rest is laid
  // out again.
  bool WriteStatement(std::string_view statement, const CodeAndComment* parts) {
    for (;;) {
      if (layout_ == nullptr) {
        // The line is handed to the sink in its pieces, to be built where
        // it is kept.
        const CodeAndComment split = parts != nullptr ? *parts : SplitCode(statement);
        const LayoutPlan plan = Plan(split.code, split.comment, FirstWordOf(split.code));
        const std::string_view code = split.code;
        if (code.empty() || !IsDigit(code[0]) || !IsLineNumber(code.substr(0, DigitRun(code)))) {
          if (breakTrap_.Pending()) return false;
          if (split.code.empty() && !split.comment.empty()) {
            sink_->WriteLine(split.comment);  // a comment alone goes to column 1
          } else {
            sink_->WriteLaidOut(plan.before, split.code, plan.after, split.comment);
          }
          return true;
        }
      } else {
        layout_(statement, settings_, level_, laidOut_);
        std::size_t indentation = std::string_view(laidOut_).find_first_not_of(' ');
        if (indentation == std::string_view::npos) indentation = laidOut_.size();
        const std::string_view unindented = std::string_view(laidOut_).substr(indentation);
        std::size_t p = indentation;
        while (p < laidOut_.size() && IsBlank(laidOut_[p])) ++p;
        const std::string_view fromCode = std::string_view(laidOut_).substr(p);
        if (fromCode.empty() || !IsDigit(fromCode[0]) || !IsLineNumber(fromCode.substr(0, DigitRun(fromCode)))) {
          return Write(IsCommentLine(unindented) ? unindented : std::string_view(laidOut_));
        }
      }
      // The code begins with a line number.
      parts = nullptr;
      if (statement.data() != statement_.data()) statement_.assign(statement);
      switch (WriteLineNumbers()) {
        case NumbersEnd::Break:
          return false;
        case NumbersEnd::Done:
          return true;
        case NumbersEnd::RestLeft:
          statement = statement_;  // what follows the numbers
          continue;
      }
    }
  }

  enum class NumbersEnd { Break, Done, RestLeft };

  // statement_ was laid out (the level moved) and its code begins with a line
  // number. Writes that number and every one that the rest begins with in
  // turn, each time as if the rest had been laid out again. A rest that
  // begins with digits is laid out as a plain statement or a label with the
  // same comment, so only its length is worked out, not its text: a
  // statement of thousands of numbers costs the bytes it has, not their
  // square. Ends with the rest in statement_ when one is left that does not
  // begin with a line number.
  NumbersEnd WriteLineNumbers() {
    const CodeAndComment parts = SplitCode(statement_);
    std::string_view code = parts.code;
    const std::string_view comment = parts.comment;
    std::int16_t level = level_;
    LayoutPlan plan = PlanLayout(code, comment, FirstWordOf(code), settings_, level);
    std::size_t nextSpace = code.find(' ');  // in `code`, kept for the tails of it
    std::size_t codeStart = 0;               // where the current code begins in parts.code
    for (;;) {
      const std::size_t q = DigitRun(code);
      if (!IsLineNumber(code.substr(0, q), numberLine_)) {
        // No line number after all ("0 x", or digits that would not come
        // back as they are): the statement is written as laid out.
        Text line(plan.before, ' ');
        line.append(code);
        line.append(plan.after, ' ');
        line.append(comment);
        return Write(line) ? NumbersEnd::Done : NumbersEnd::Break;
      }
      if (!Write(numberLine_)) return NumbersEnd::Break;
      const std::string_view tail = code.substr(q);
      const std::string_view next = TrimLeading(tail, kBlankSet);
      if (next.empty() && comment.empty()) return NumbersEnd::Done;
      // Digits with REM against them split otherwise once they begin the
      // rest: the REM starts its comment there ("10 20REM x").
      if (next.empty() || !IsDigit(next[0]) || IsRemAt(next, DigitRun(next))) {
        // What the laid-out statement holds after the number, blanks included.
        Text rest(tail);
        rest.append(plan.after, ' ');
        rest.append(comment);
        statement_.swap(rest);
        return NumbersEnd::RestLeft;
      }
      codeStart += code.size() - next.size();
      code = next;
      if (nextSpace != std::string_view::npos && nextSpace < codeStart) {
        nextSpace = parts.code.find(' ', codeStart);
      }
      const std::string_view firstWord =
          nextSpace == std::string_view::npos ? code : code.substr(0, nextSpace - codeStart);
      plan = PlanLayout(code, comment, firstWord, settings_, level);
    }
  }

  // Takes the lines of a statement that is only followed for its level.
  class Unwritten : public LineSink {
   public:
    void WriteLine(std::string_view) override {}
    void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override {}
  };

  LineReader& reader_;
  LineSink& lines_;
  Unwritten unwritten_;
  LineSink* sink_;  // lines_, or unwritten_ for a line written as it stands
  bool asItStands_ = false;
  const FormatSettings& settings_;
  Speaker& speaker_;
  const BreakTrap& breakTrap_;
  LayoutFunction layout_;
  std::int16_t level_;
  bool endsModule_;
  bool writesTail_;
  std::vector<std::int16_t>* levelChanges_;
  NestingObserver* observer_;
  std::size_t lineNumber_ = 0;  // of the line being formatted, from 1
  NestingState* state_;      // the dialect's rules; none for QuickBASIC
  long pieceBefore_ = 0;     // the blanks before the pieces of a continued statement
  Text continuedCode_;       // for the observer: the first piece of a continued statement
  std::size_t continuedLine_ = 0;  // and its line
  std::vector<StatementParts> table_;
  Text statement_;
  Text laidOut_;
  Text numberLine_;
};

}  // namespace

LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, LayoutFunction layout, NestingObserver* observer) {
  ModulePart whole;
  whole.writesTail = true;
  whole.observer = observer;
  if (settings.dialect != Dialect::Qb && layout == nullptr) {
    return FormatLines(reader, sink, settings, speaker, breakTrap, whole);
  }
  return Loop(reader, sink, settings, speaker, breakTrap, layout, whole, nullptr).Run();
}

LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, ModulePart& part) {
  if (settings.dialect != Dialect::Qb) {
    // The dialects' rules follow the module from its first line.
    NestingState state(settings.dialect);
    MaskedSink restoring(sink, state);
    Loop loop(reader, restoring, settings, speaker, breakTrap, nullptr, part, &state);
    const LoopEnd end = loop.Run();
    part.level = loop.level();
    return end;
  }
  Loop loop(reader, sink, settings, speaker, breakTrap, nullptr, part, nullptr);
  const LoopEnd end = loop.Run();
  part.level = loop.level();
  return end;
}

std::int16_t LevelAfter(std::int16_t level, const std::vector<std::int16_t>& changes) {
  for (const std::int16_t change : changes) {
    level = static_cast<std::int16_t>(level + change);
    if (level < 0) level = 0;
  }
  return level;
}

}  // namespace tavlo
