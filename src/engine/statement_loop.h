#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/line_loop.h"
#include "engine/modern_lines.h"
#include "format/code_comment.h"
#include "format/keyword_case.h"
#include "format/layout.h"
#include "format/nesting_state.h"
#include "format/words.h"
#include "text/text.h"
#include "text/always_inline.h"

namespace tavlo {

/// The line loop of one module or one part of it, as FormatLines runs it:
/// each line read, cut into its statements, laid out and written, the
/// nesting followed and checked. Its QuickBASIC way is in line_loop.cc, the
/// dialects' ways of cutting and classifying in dialect_statements.cc.
class StatementLoop {
 public:
  StatementLoop(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
       const BreakTrap& breakTrap, const ModulePart& part, NestingState* state)
      : reader_(reader),
        lines_(sink),
        sink_(&sink),
        settings_(settings),
        speaker_(speaker),
        breakTrap_(breakTrap),
        breakFlag_(breakTrap.Flag()),
        level_(part.level),
        endsModule_(part.endsModule),
        startsModule_(part.startsModule),
        writesTail_(part.writesTail),
        looksForMarkers_(part.mayHoldVerbatimMarkers),
        levelChanges_(part.levelChanges),
        observer_(part.levelChanges == nullptr ? part.observer : nullptr),
        wroteLine_(!part.startsModule),
        state_(state),
        strings_(settings.dialect == Dialect::Fb ? StringRules::Escapes : StringRules::Plain),
        caser_(settings.dialect, settings.keywordCase) {}

  std::int16_t level() const { return level_; }

  /// Whether the last line written ends in a continuation "_" (see
  /// lastGoesOn_), for a sink that changes the lines to set anew.
  bool& lastGoesOn() { return lastGoesOn_; }

  TAVLO_FLATTEN LoopEnd Run();

  /// Lays the module out in the modern style: what the loop plans and
  /// writes goes to `modern`, which writes each source line whole to the
  /// loop's sink. The loop's settings are then ModernLines::LoopSettings.
  void LayOutModern(ModernLines& modern) {
    modern_ = &modern;
    sink_ = &modern;
  }

 private:
  // The break trap, asked before each line, statement and line written.
  bool BreakPending() const {
    return breakFlag_ != nullptr ? breakFlag_->load(std::memory_order_relaxed) : breakTrap_.Pending();
  }

  // The module's bytes from its Ctrl-Z on, when they are more than padding.
  LoopEnd WriteTail();

  bool Write(std::string_view text);

  // The module's first line, which begins with the UTF-8 byte order mark:
  // formatted without it, the mark put in front of the first line written
  // from it. A line that gives no line (an old marker) stands as it is, so
  // the mark is never lost.
  bool FormatMarkedLine(std::string_view line);

  // The byte that, last in a written line, would be read again as part of
  // the line's end: with LF line ends a CR (the CR of a CR LF), with CR LF
  // ones a LF (after which the CR is one of the line's bytes).
  char EndTrap() const { return reader_.lineEnds() == LineEnds::Lf ? '\r' : '\n'; }

  // Every line goes to the sink through PutLine or PutLaidOut. A line that
  // would end in EndTrap's byte gets a blank after it, so that the byte
  // stays one of the line's when the output is read again (the blank goes
  // then, and comes back).
  void PutLine(std::string_view text) {
    if (!wroteLine_) [[unlikely]] FirstLine(text, {});
    if (state_ != nullptr) NoteGoesOn(text);
    if (!text.empty() && text.back() == EndTrap()) [[unlikely]] {
      PutWithBlank(0, text, 0, {});
      return;
    }
    sink_->WriteLine(text);
  }
  void PutLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) {
    if (caser_.active()) [[unlikely]] code = Recased(code);
    if (!wroteLine_) [[unlikely]] FirstLine(code, comment);
    if (state_ != nullptr) NoteGoesOn(code);
    const std::string_view last = comment.empty() ? code : comment;
    if (!last.empty() && (after == 0 || !comment.empty()) && last.back() == EndTrap()) [[unlikely]] {
      PutWithBlank(before, code, after, comment);
      return;
    }
    sink_->WriteLaidOut(before, code, after, comment);
  }
  void PutWithBlank(std::size_t before, std::string_view code, std::size_t after, std::string_view comment);

  // Before the first line written, of the bytes of `code` and `comment`
  // (and blanks): when the source lines before the current one gave none
  // (old markers, dropped) and the line holds EndTrap's byte, that byte
  // would decide other line ends when the output is read again, so one
  // marker goes first, kept as the module had it.
  void FirstLine(std::string_view code, std::string_view comment);
  void NoteGoesOn(std::string_view code);

  // The code of a statement with its keywords in the case the settings
  // ask for; the lines of an ASM block are the machine's, and keep theirs.
  std::string_view Recased(std::string_view code) {
    if (state_ != nullptr && asmBefore_ && state_->InAsmBody()) return code;
    return caser_.Recase(code);
  }


  // Between "' tavlo: off" and "' tavlo: on" a line is written as it
  // stands; its statements are followed only for the nesting level, and
  // nothing is added between the lines.
  TAVLO_FLATTEN bool FormatSourceLine(std::string_view line);

  bool FormatLine(std::string_view line);

  // A source line in the modern style: formatted as any other into
  // modern_, which then writes it whole.
  bool FormatModernLine(std::string_view line);

  // While only the nesting is followed: whether `line` is one that can
  // move no level, seen from where its statements begin alone, without
  // laying them out: each begins with a letter and a keyword that opens and
  // closes nothing, or is a comment.
  static bool MovesNoLevel(std::string_view line);

  // In the modern style, what a QuickBASIC line's bytes tell without
  // laying it out: that it moves no level and its first statement stands
  // where the line begins (Plain): each statement begins with "?" or with
  // two bytes that begin no block's keyword, the first is no label and the
  // line ends in no colon; that it moves no level and plans no statement
  // for ModernLines to place (Unplanned): a comment alone, a blank line, or
  // a line number and then a comment or such statements; or neither.
  enum class Unlaid { No, Plain, Unplanned };
  // `lead` is set to the blanks the line begins with.
  Unlaid WithoutLayout(std::string_view line, std::size_t& lead) const;

  // In the modern style, a QuickBASIC line that is one statement, all of
  // it, with code, whose level stays 0 or more: planned as
  // FormatLoneStatement plans it and handed to ModernLines at once, true;
  // false, with nothing done, for any other. `lead`: its leading blanks.
  bool StandsAlone(std::string_view line, std::size_t lead, std::string_view mark);

  // A line under a dialect's rules, which say how it is cut: as it is (in
  // a block comment), whole, or at its colons, maybe as the rest of a
  // statement continued above.
  bool FormatLineInDialect(std::string_view line);

  // The line cut into its statements (one when `whole`), each laid out and
  // written; when `continues`, the first is the next piece of a statement
  // continued above.
  bool FormatStatements(std::string_view line, bool continues, bool whole);

  // The common line: one statement, all of the line, that begins with no
  // line number. It goes as FormatLine would take it, without the table:
  // a colon at its end is its own already, it is no label, and it is
  // dropped when it is a marker line.
  TAVLO_FLATTEN bool FormatLoneStatement(const CodeAndComment& parts);

  // PlanLayout for the statement at the current level, which it moves;
  // when only the nesting is followed, the change is noted instead.
  LayoutPlan Plan(std::string_view code, std::string_view comment, std::string_view firstWord) {
    if (modern_ == nullptr) [[likely]] return PlanStatement(code, comment, firstWord);
    const LayoutPlan plan = PlanStatement(code, comment, firstWord);
    if (!code.empty()) modern_->Planned(plan.before, code);
    return plan;
  }
  LayoutPlan PlanStatement(std::string_view code, std::string_view comment, std::string_view firstWord);

  // Plan for a dialect's statement: its rules classify it and move the
  // level, and the observer hears of it. A statement with no code but a
  // block comment stands in column 1, as a lone comment does.
  LayoutPlan PlanInDialect(std::string_view code, std::string_view comment);

  // The next piece of a statement continued with "_": its line goes one
  // indentation step right of the statement's first line, a comment after
  // it at the next multiple of 16 columns. A marker line or a piece with
  // no code ends the statement.
  bool WriteContinuation(std::string_view statement, const CodeAndComment* parts, bool marker);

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
    // Nearly every statement: the level is sound and the module goes on.
    if (level_ >= 0 && state_ == nullptr && !(lastOfLine && reader_.AtEnd())) return true;
    return CheckNestingFully(lastOfLine);
  }
  bool CheckNestingFully(bool lastOfLine);

  // Whether the reader's end, once it is there, is the module's: a Ctrl-Z
  // ends the module in whatever part it stands.
  bool AtModuleEnd() const { return endsModule_ || reader_.EndedAtCtrlZ(); }

  // The observer hears how a statement continued over several lines moved
  // the level, at its first piece (a directive of branches was told of
  // there already).
  void TellContinuedChange(std::int16_t before);

  // The alarm and, when `marker`, the marker line; neither between lines
  // kept as they stand, which get nothing added.
  bool Flag(bool marker = true);

  // The statement with a colon appended; it lives in statement_. The
  // statements of a line are views into it and are not copied otherwise.
  std::string_view WithColon(std::string_view statement);

  // Lays out the statement, split already when `parts` is set, and writes
  // it; a leading line number goes on a line of its own and the rest is laid
  // out again.
  bool WriteStatement(std::string_view statement, const CodeAndComment* parts);

  enum class NumbersEnd { Break, Done, RestLeft };

  // `statement` was laid out (the level moved) and its code begins with a
  // line number. Writes that number and every one that the rest begins with
  // in turn, each time as if the rest had been laid out again. A rest that
  // begins with digits is laid out as a plain statement or a label with the
  // same comment, so only its length is worked out, not its text: a
  // statement of thousands of numbers costs the bytes it has, not their
  // square. Ends with `rest` set when one is left that does not begin with
  // a line number: the statement's own bytes from the rest's code on, which
  // split into the same code and comment as the laid-out rest; a rest whose
  // code runs to the line's end (a metacommand, digits then REM) keeps the
  // blanks the layout put before the comment, and is built in statement_.
  NumbersEnd WriteLineNumbers(std::string_view statement, std::string_view& rest);

  // QB64: the length of the decimal line label ("3.1") that `code` begins
  // with; 0 for none, and always in the other dialects.
  std::size_t DecimalLabelLength(std::string_view code) const;

  // Takes the lines of a statement that is only followed for its level.
  class Unwritten : public LineSink {
   public:
    void WriteLine(std::string_view) override {}
    void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override {}
  };

  // Puts the UTF-8 byte order mark in front of the next line written while
  // it is pending, and passes every line on to `next`.
  class MarkFirst : public LineSink {
   public:
    explicit MarkFirst(LineSink& next) : next_(next) {}
    void WriteLine(std::string_view text) override {
      if (!pending) return next_.WriteLine(text);
      pending = false;
      line_.assign(kUtf8Mark);
      line_.append(text);
      next_.WriteLine(line_);
    }
    void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                      std::string_view comment) override {
      if (!pending) return next_.WriteLaidOut(before, code, after, comment);
      pending = false;
      line_.assign(kUtf8Mark);
      line_.append(before, ' ');
      line_.append(code);
      line_.append(after, ' ');
      line_.append(comment);
      next_.WriteLine(line_);
    }
    // A marker line is the loop's own: it goes on as the sink after would
    // take it (the language server's drops it), with no mark in front.
    void WriteMarker() override { next_.WriteMarker(); }
    bool pending = false;

   private:
    LineSink& next_;
    std::string line_;  // the mark and the line: may pass the bound of a Text by the mark
  };

  LineReader& reader_;
  LineSink& lines_;
  Unwritten unwritten_;
  MarkFirst markFirst_{lines_};
  LineSink* sink_;  // lines_, unwritten_ for a line written as it stands, markFirst_ for a marked first line
  bool asItStands_ = false;
  const FormatSettings& settings_;
  Speaker& speaker_;
  const BreakTrap& breakTrap_;
  const std::atomic<bool>* breakFlag_;  // the trap's flag, when it has one
  std::int16_t level_;
  bool endsModule_;
  bool startsModule_;
  bool writesTail_;
  bool looksForMarkers_;
  std::vector<std::int16_t>* levelChanges_;
  NestingObserver* observer_;
  bool wroteLine_;  // a line was written (from the start, in a part after the module's first)
  // Under a dialect's rules: the last line written ends in a continuation
  // "_" as LineEndsInContinuation reads it, so no marker may follow it.
  bool lastGoesOn_ = false;
  std::size_t lineNumber_ = 0;  // of the line being formatted, from 1
  NestingState* state_;      // the dialect's rules; none for QuickBASIC
  ModernLines* modern_ = nullptr;  // the modern style's layout, when it is used
  bool keptWhole_ = false;   // the current line is written as it stands (in a block comment)
  StringRules strings_;      // how the dialect reads its strings
  long pieceBefore_ = 0;     // the blanks before the pieces of a continued statement
  Text continuedCode_;       // for the observer: the first piece of a continued statement
  std::size_t continuedLine_ = 0;  // and its line
  bool continuedBranches_ = false;  // and whether it is a directive of branches, told of at its first piece
  std::vector<StatementParts> table_;
  Text statement_;
  Text numberLine_;
  Text blankEnded_;  // the line PutWithBlank writes
  KeywordCaser caser_;  // the keywords' case, when the settings ask for one
  bool asmBefore_ = false;  // an ASM block was open before the statement being written
};

}  // namespace tavlo
