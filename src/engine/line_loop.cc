#include "engine/line_loop.h"

#include "engine/statement_loop.h"

#include <optional>
#include <vector>

#include "engine/line_numbers.h"
#include "engine/output_guard.h"
#include "engine/verbatim_region.h"
#include "engine/masked_sink.h"
#include "format/classify.h"
#include "format/code_comment.h"
#include "format/statement_lexer.h"
#include "format/lexing.h"
#include "format/lone_statements.h"
#include "format/nesting_state.h"
#include "format/words.h"
#include "text/number_text.h"
#include "text/numeric_value.h"

namespace tavlo {

LoopEnd StatementLoop::Run() {
  OutputGuard* const guard = lines_.SourceGuard();
  while (!reader_.AtEnd()) {  // a module of no lines has none
    if (BreakPending()) return LoopEnd::Break;
    std::string_view line;
    if (reader_.ReadLine(line) == ReadStatus::Interrupted) return LoopEnd::Break;
    ++lineNumber_;
    if (modern_ != nullptr) [[unlikely]] {
      // The modern style's sink is the loop's own, and hears of nothing
      // when a source line is done.
      modern_->SourceLine(line);
      if (!FormatModernLine(line)) return LoopEnd::Break;
      continue;
    }
    if (guard != nullptr) {
      guard->SourceLine(line);
    } else {
      lines_.SourceLine(line);
    }
    if (lineNumber_ == 1 && startsModule_ && StartsWithUtf8Mark(line)) {
      if (!FormatMarkedLine(line)) return LoopEnd::Break;
    } else if (!FormatSourceLine(line)) {
      return LoopEnd::Break;
    }
    if (guard != nullptr) {
      guard->SourceLineDone();
    } else {
      lines_.SourceLineDone();
    }
  }
  return writesTail_ && reader_.EndedAtCtrlZ() ? WriteTail() : LoopEnd::Finished;
}

LoopEnd StatementLoop::WriteTail() {
  if (BreakPending()) return LoopEnd::Break;
  std::string tail;
  if (reader_.ReadTail(tail) == ReadStatus::Interrupted) return LoopEnd::Break;
  if (tail.empty()) return LoopEnd::Finished;
  lines_.SourceTail(tail);
  if (BreakPending()) return LoopEnd::Break;
  lines_.WriteTail(tail);
  return LoopEnd::Finished;
}

bool StatementLoop::FormatMarkedLine(std::string_view line) {
  LineSink* const writing = sink_;
  markFirst_.pending = true;
  sink_ = &markFirst_;
  const bool going = FormatSourceLine(line.substr(kUtf8Mark.size()));
  sink_ = writing;
  if (!going) return false;
  if (!markFirst_.pending) return true;
  markFirst_.pending = false;
  return levelChanges_ != nullptr || Write(line);
}

bool StatementLoop::FormatModernLine(std::string_view line) {
  std::string_view mark;
  if (lineNumber_ == 1 && startsModule_ && StartsWithUtf8Mark(line)) {
    mark = kUtf8Mark;
    line.remove_prefix(kUtf8Mark.size());
  }
  // Most lines move no level, and their bytes tell where they stand
  // without laying them out. Not so the module's last line, after which
  // the blocks left open are an error, nor the first written, which may
  // need a marker in front.
  std::size_t lead = std::string_view::npos;  // until it is known
  if (state_ == nullptr && mark.empty() && !asItStands_ && wroteLine_ && !reader_.AtEnd()) {
    switch (WithoutLayout(line, lead)) {
      case Unlaid::Plain:
        if (modern_->WriteStanding(line, lead, level_, EndTrap())) return true;
        break;
      case Unlaid::Unplanned:
        modern_->BeginLine(line, level_, false, 0, lead);
        modern_->EndLine(mark, false, EndTrap());
        return true;
      case Unlaid::No:
        if (StandsAlone(line, lead, mark)) return true;
        break;
    }
  }
  // A line between "tavlo: off" and "tavlo: on" is one that turns the
  // layout off before and after it.
  const bool offBefore = asItStands_;
  keptWhole_ = false;
  modern_->BeginLine(line, level_, state_ != nullptr && state_->continuing(),
                     state_ != nullptr ? state_->OpenDirectiveBlocks() : 0, lead);
  if (!FormatSourceLine(line) || BreakPending()) return false;
  modern_->EndLine(mark, keptWhole_ || (offBefore && asItStands_), EndTrap());
  return true;
}

bool StatementLoop::StandsAlone(std::string_view line, std::size_t lead, std::string_view mark) {
  CodeAndComment lone;
  if (!SplitLoneStatement(line, lone) || lone.code.empty()) return false;
  // Planned as FormatLoneStatement plans it; a level gone below 0 is left
  // to it, which flags the error.
  std::int16_t level = level_;
  const LayoutPlan plan = PlanLayoutInline(lone.code, lone.comment, FirstWordOf(lone.code), settings_, level);
  if (level < 0) return false;
  if (observer_ != nullptr && level != level_) {
    observer_->LevelChanged(lineNumber_, lone.code, static_cast<std::int16_t>(level - level_));
  }
  const std::int16_t before = level_;
  level_ = level;
  if (modern_->WritePlanned(line, lead, before, plan.before, EndTrap())) return true;
  modern_->BeginLine(line, before, false, 0, lead);
  modern_->Planned(plan.before, lone.code);
  modern_->WriteLaidOut(plan.before, lone.code, plan.after, lone.comment);
  modern_->EndLine(mark, false, EndTrap());
  return true;
}

bool StatementLoop::Write(std::string_view text) {
  if (BreakPending()) return false;
  PutLine(text);
  return true;
}

void StatementLoop::PutWithBlank(std::size_t before, std::string_view code, std::size_t after,
                                 std::string_view comment) {
  blankEnded_.assign(before, ' ');
  blankEnded_.append(code);
  blankEnded_.append(after, ' ');
  blankEnded_.append(comment);
  blankEnded_.push_back(' ');
  sink_->WriteLine(blankEnded_);
}

void StatementLoop::NoteGoesOn(std::string_view code) {
  // A line whose block comment bytes are masked is told again by the sink
  // that puts them back (MaskedSink), once they stand in it.
  lastGoesOn_ = LineEndsInContinuation(code, strings_);
}

void StatementLoop::FirstLine(std::string_view code, std::string_view comment) {
  if (sink_ == &unwritten_) return;  // a line kept as it stands is written after
  wroteLine_ = true;
  const char trap = EndTrap();
  if (lineNumber_ > 1 && (code.find(trap) != std::string_view::npos || comment.find(trap) != std::string_view::npos)) {
    sink_->WriteLine(kNestingMarker);
  }
}

bool StatementLoop::FormatSourceLine(std::string_view line) {
  if (!looksForMarkers_) return FormatLine(line);
  if (!asItStands_ && state_ == nullptr && levelChanges_ == nullptr) {
    // Only a marker line turns the re-indenting off, and a marker line is a
    // comment alone: one statement with no code, as the cut finds it. Other
    // lines are not looked at for a marker.
    CodeAndComment lone;
    if (!SplitLoneStatement(line, lone)) return FormatStatements(line, false, false);
    asItStands_ = lone.code.empty() && !lone.comment.empty() && VerbatimMarkerOf(line) == VerbatimMarker::Off;
    return FormatLoneStatement(lone);
  }
  const VerbatimMarker marker = VerbatimMarkerOf(line);
  if (!asItStands_ || marker == VerbatimMarker::On) {
    asItStands_ = marker == VerbatimMarker::Off;
    return FormatLine(line);
  }
  LineSink* const writing = sink_;
  sink_ = &unwritten_;
  const bool going = FormatLine(line);
  sink_ = writing;
  return going && Write(line);
}

bool StatementLoop::MovesNoLevel(std::string_view line) {
  // Far below the length where laying it out could fail.
  if (line.size() > 4096) return false;
  const std::size_t n = line.size();
  // The statements as the cut finds them, each from the first byte after
  // the colons before it.
  for (std::size_t start = 0; start < n;) {
    while (start < n && line[start] == ':') ++start;
    if (start == n) break;
    const std::size_t lead = LeadingBlanks(line, start);
    if (start + lead < n) {
      const char c = line[start + lead];
      if (c == '\'') return true;  // a comment to the line's end
      // A line number or a metacommand, or a keyword that may open or
      // close a block: the loop looks at the line.
      if (c != ':' && !IsAsciiLetter(c)) return false;
      if (c != ':' && MayMoveLevel(KeywordOf(line.substr(start + lead)))) return false;
    }
    const StatementReach reach = ReadStatement(line, start, lead, ColonCandidates(), IsColon());
    if (reach.comment != std::string_view::npos) return true;
    start = reach.end;
  }
  return true;
}

StatementLoop::Unlaid StatementLoop::WithoutLayout(std::string_view line, std::size_t& lineLead) const {
  const std::size_t n = line.size();
  std::size_t at = LeadingBlanks(line, 0);
  lineLead = at;
  // Far below the length where laying it out could fail.
  if (n > 4096) return Unlaid::No;
  if (at == n) return Unlaid::Unplanned;
  bool numbered = false;
  if (IsDigit(line[at])) {
    // A line number, a blank and more.
    while (at < n && IsDigit(line[at])) ++at;
    if (at == n || !IsBlank(line[at])) return Unlaid::No;
    while (at < n && IsBlank(line[at])) ++at;
    if (at == n) return Unlaid::No;
    numbered = true;
  }
  if (line[at] == '\'' || IsRemAt(line, at)) {
    // A comment alone, unless it may turn the layout off or on or is an
    // old marker, which the loop drops.
    if ((looksForMarkers_ && VerbatimMarkerOf(line) != VerbatimMarker::None) ||
        TrimBlanks(line.substr(at)) == kNestingMarker) {
      return Unlaid::No;
    }
    return Unlaid::Unplanned;
  }
  // The statements as the cut finds them, each from the first byte after
  // the colons before it.
  for (std::size_t start = at; start < n;) {
    while (start < n && line[start] == ':') ++start;
    if (start == n) break;
    // Mostly a blank after a colon, or none.
    std::size_t first = start;
    while (first < n && IsBlank(line[first])) ++first;
    const std::size_t lead = first - start;
    if (first < n) {
      const char c = line[first];
      if (c == '\'' || IsRemAt(line, first, start)) break;  // a comment to the line's end
      // A statement whose first two bytes begin no block's keyword is a
      // plain one, as ClassifyStatement finds it; "?" is PRINT.
      if (c != '?' && (!IsAsciiLetter(c) || MayBeginWithBlockKeyword(line.substr(first)))) return Unlaid::No;
    }
    const StatementReach reach = ReadStatement(line, start, lead, ColonCandidates(), IsColon());
    // "Again: x = 1" begins with a label.
    if (start == at && reach.comment == std::string_view::npos && reach.end < n &&
        IsLabelWord(line.substr(start, reach.end - start), Dialect::Qb)) {
      return Unlaid::No;
    }
    if (reach.comment != std::string_view::npos) break;
    start = reach.end;
  }
  // A colon at the end goes back to the last statement, which may make a
  // label of it.
  if (trimSpacesRight(line).back() == ':') return Unlaid::No;
  return numbered ? Unlaid::Unplanned : Unlaid::Plain;
}

bool StatementLoop::FormatLine(std::string_view line) {
  if (state_ != nullptr) return FormatLineInDialect(line);
  if (levelChanges_ != nullptr && MovesNoLevel(line)) return true;
  if (CodeAndComment lone; SplitLoneStatement(line, lone)) return FormatLoneStatement(lone);
  return FormatStatements(line, false, false);
}

bool StatementLoop::FormatStatements(std::string_view line, bool continues, bool whole) {
  const std::string_view trimmedLine = trimSpacesRight(line);
  const bool colonFlag = !trimmedLine.empty() && trimmedLine.back() == ':';
  if (whole) {
    table_.clear();
    table_.push_back(StatementParts{line, SplitCode(line, strings_)});
  } else {
    SplitStatementsAtColons(line, table_, strings_);
    if (state_ != nullptr) state_->JoinDirectives(line, table_);
  }
  for (std::size_t i = 0, next = 1; i < table_.size(); i = next++) {
    if (BreakPending()) return false;
    // A statement continued with "_" goes on in the next one, on this
    // line after a colon or on the next: written on a line of its own it
    // would go on there too.
    const bool piece = (i == 0 && continues) || (state_ != nullptr && state_->continuing());
    // In a FreeBASIC TYPE the colons of bit fields part no statements: the
    // statements they cut off are joined to this one (or to this piece of
    // a continued declaration), by the level it begins at.
    if (state_ != nullptr && !whole) next += state_->JoinBitFields(line, table_, i, level_);
    std::string_view statement = table_[i].text;
    const CodeAndComment* parts = &table_[i].parts;  // until the statement changes
    const bool last = next == table_.size();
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
    } else if (lastGoesOn_) {
      // An old marker after a line that goes on as the continuation rule
      // reads it (in ASM or "#IF 0" too) stays where it is.
      if (!Write(TrimBlanks(statement))) return false;
    }
    if (!CheckNesting(last)) return false;
  }
  return true;
}

bool StatementLoop::FormatLoneStatement(const CodeAndComment& parts) {
  if (BreakPending()) return false;
  if (!parts.code.empty() || parts.comment != kNestingMarker) {
    const LayoutPlan plan = Plan(parts.code, parts.comment, FirstWordOf(parts.code));
    if (BreakPending()) return false;
    if (parts.code.empty() && !parts.comment.empty()) {
      PutLine(parts.comment);  // a comment alone goes to column 1
    } else {
      PutLaidOut(plan.before, parts.code, plan.after, parts.comment);
    }
  }
  return CheckNesting(true);
}

LayoutPlan StatementLoop::PlanStatement(std::string_view code, std::string_view comment, std::string_view firstWord) {
  if (levelChanges_ == nullptr) {
    if (observer_ == nullptr) {
      return state_ != nullptr ? PlanInDialect(code, comment) : PlanLayoutInline(code, comment, firstWord, settings_, level_);
    }
    if (state_ != nullptr) return PlanInDialect(code, comment);  // which tells the observer itself
    const std::int16_t before = level_;
    const LayoutPlan plan = PlanLayoutInline(code, comment, firstWord, settings_, level_);
    if (level_ != before) observer_->LevelChanged(lineNumber_, code, static_cast<std::int16_t>(level_ - before));
    return plan;
  }
  std::int16_t change = 0;
  const LayoutPlan plan = PlanLayoutInline(code, comment, firstWord, settings_, change);
  if (change != 0) levelChanges_->push_back(change);
  return plan;
}

bool StatementLoop::CheckNestingFully(bool lastOfLine) {
  if (levelChanges_ != nullptr) return true;  // the caller follows the level
  const bool moduleEnds = lastOfLine && reader_.AtEnd() && AtModuleEnd();
  bool fault = false;
  // At the module's end a line that goes on (its statement continued, or
  // a lone "_" that joins the next line to it) is followed by no marker,
  // which would be read as a piece of it: the alarm sounds alone.
  bool marker = true;
  if (state_ != nullptr) {
    if (state_->continuing()) {
      if (!moduleEnds) return true;
      const std::int16_t before = level_;
      state_->FinishStatement(level_);
      TellContinuedChange(before);
      marker = false;
    }
    fault = state_->TakeFault();
    if (lastGoesOn_) marker = false;
    // A statement continued into a "tavlo: off" line ends inside the lines
    // kept as they stand, which get nothing added: a marker there would be
    // kept by the next run and a second one written after it.
    if (asItStands_ && !moduleEnds) marker = false;
  }
  // A fault and a level gone wrong are flagged each on its own, so that a
  // second run, which finds the first marker after the statement and the
  // second at the end, writes the same.
  if (fault && !Flag(marker)) return false;
  if (level_ < 0 || (moduleEnds && level_ != 0)) {
    if (observer_ != nullptr) observer_->NestingBroken(lineNumber_, level_);
    if (!Flag(marker)) return false;
    level_ = 0;
    if (state_ != nullptr) state_->Forget();
  }
  return true;
}

bool StatementLoop::Flag(bool marker) {
  if (sink_ == &unwritten_) return true;
  speaker_.Queue(555, 5);
  speaker_.Queue(333, 9);
  if (BreakPending()) return false;
  if (marker) {
    wroteLine_ = true;  // a marker holds no line end byte
    lastGoesOn_ = false;
    sink_->WriteMarker();
  }
  return true;
}

std::string_view StatementLoop::WithColon(std::string_view statement) {
  statement_.assign(statement);
  Append(statement_, ":");
  return statement_;
}

bool StatementLoop::WriteStatement(std::string_view statement, const CodeAndComment* parts) {
  for (;;) {
    // The line is handed to the sink in its pieces, to be built where it
    // is kept.
    const CodeAndComment split = parts != nullptr ? *parts : SplitCode(statement, strings_);
    const LayoutPlan plan = Plan(split.code, split.comment, FirstWordOf(split.code));
    const std::string_view code = split.code;
    if (code.empty() || !IsDigit(code[0]) ||
        !(IsLineNumber(code.substr(0, DigitRun(code))) || DecimalLabelLength(code) != 0)) {
      if (BreakPending()) return false;
      if (split.code.empty() && !split.comment.empty()) {
        PutLine(split.comment);  // a comment alone goes to column 1
      } else {
        PutLaidOut(plan.before, split.code, plan.after, split.comment);
      }
      return true;
    }
    // The code begins with a line number.
    parts = nullptr;
    std::string_view rest;
    switch (WriteLineNumbers(statement, rest)) {
      case NumbersEnd::Break:
        return false;
      case NumbersEnd::Done:
        return true;
      case NumbersEnd::RestLeft:
        statement = rest;  // what follows the numbers
        // An old marker after a number ("25 '<<<...") is dropped as one
        // alone is: on a line of its own it would be taken for one by the
        // next run, which would then give other lines.
        if (!lastGoesOn_ && statement.size() >= kNestingMarker.size() && TrimBlanks(statement) == kNestingMarker) {
          return true;
        }
        continue;
    }
  }
}

LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, NestingObserver* observer) {
  ModulePart whole;
  whole.writesTail = true;
  whole.observer = observer;
  return FormatLines(reader, sink, settings, speaker, breakTrap, whole);
}

LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, ModulePart& part) {
  if (settings.style == Style::Modern && part.levelChanges == nullptr) {
    // The lines are written whole from the source, block comments and all:
    // nothing that the loop writes reaches the sink.
    const FormatSettings loopSettings = ModernLines::LoopSettings(settings);
    ModernLines modern(sink, settings);
    std::optional<NestingState> state;
    if (settings.dialect != Dialect::Qb) state.emplace(settings.dialect);
    StatementLoop loop(reader, modern, loopSettings, speaker, breakTrap, part, state ? &*state : nullptr);
    loop.LayOutModern(modern);
    const LoopEnd end = loop.Run();
    if (end == LoopEnd::Finished) modern.Finish();
    part.level = loop.level();
    return end;
  }
  if (settings.dialect != Dialect::Qb) {
    // The dialects' rules follow the module from its first line.
    NestingState state(settings.dialect);
    MaskedSink restoring(sink, state.blockComments(), reader);
    StatementLoop loop(reader, restoring, settings, speaker, breakTrap, part, &state);
    restoring.TellGoesOn(loop.lastGoesOn(), settings.dialect == Dialect::Fb ? StringRules::Escapes : StringRules::Plain);
    const LoopEnd end = loop.Run();
    part.level = loop.level();
    return end;
  }
  StatementLoop loop(reader, sink, settings, speaker, breakTrap, part, nullptr);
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
