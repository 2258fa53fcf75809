#include "engine/modern_lines.h"

#include "engine/line_numbers.h"
#include "format/lexing.h"
#include "format/nesting_state.h"
#include "text/bounded_text.h"
#include "text/vector_scan.h"

namespace tavlo {
namespace {

bool AllSpaces(std::string_view blanks) {
  for (const char c : blanks) {
    if (c != ' ') return false;
  }
  return true;
}

// A metacommand or a directive: "$CONSOLE", "#include", "'$INCLUDE: 'x'",
// "REM $DYNAMIC".
bool IsDirectiveLine(std::string_view rest) {
  if (rest[0] == '$' || rest[0] == '#') return true;
  // Most lines begin with a letter that starts no REM.
  if (rest[0] != '\'' && UpperByte(rest[0]) != 'R') return false;
  std::size_t at = 0;
  if (rest[0] == '\'') {
    at = 1;
  } else if (IsRemAt(rest, 0)) {
    at = 3;
  } else {
    return false;
  }
  while (at < rest.size() && IsBlank(rest[at])) ++at;
  return at < rest.size() && rest[at] == '$';
}

}  // namespace

ModernLines::ModernLines(LineSink& out, const FormatSettings& settings)
    : out_(out),
      indent_(settings.indent < 1 ? 4 : settings.indent),
      tabs_(settings.indentWithTabs),
      caseIndent_(settings.caseIndent),
      labelIndent_(settings.labelIndent),
      continuations_(settings.dialect != Dialect::Qb),
      strings_(settings.dialect == Dialect::Fb ? StringRules::Escapes : StringRules::Plain),
      caser_(settings.dialect, settings.keywordCase) {}

FormatSettings ModernLines::LoopSettings(const FormatSettings& settings) {
  FormatSettings loop = settings;
  loop.style = Style::Classic;
  loop.firstTab = 0;
  loop.indent = 1;
  // The keywords' case is set here, on the kept line, not on the loop's
  // statements, whose code is not written.
  loop.keywordCase = KeywordCase::Keep;
  return loop;
}

void ModernLines::WriteLine(std::string_view text) {
  // Before the first line of a module that began with old markers, the
  // loop keeps one when the line holds a byte that would decide its line
  // ends (see FormatLines); any other line is one made from the source line.
  if (!wrote_ && text == kNestingMarker && TrimBlanks(line_) != kNestingMarker) {
    markerFirst_ = true;
    return;
  }
  wrote_ = true;
}

void ModernLines::AppendLevel(std::string& into, long level) const {
  if (level <= 0) return;
  if (tabs_) {
    LengthWithSpaces(into.size(), level);
    into.append(static_cast<std::size_t>(level), '\t');
    return;
  }
  const long blanks = level * indent_;
  LengthWithSpaces(into.size(), blanks);
  into.append(static_cast<std::size_t>(blanks), ' ');
}

long ModernLines::LevelOf(std::string_view blanks) const {
  if (tabs_) {
    for (const char c : blanks) {
      if (c != '\t') return -1;
    }
    return static_cast<long>(blanks.size());
  }
  if (!AllSpaces(blanks) || blanks.size() % static_cast<std::size_t>(indent_) != 0) return -1;
  return static_cast<long>(blanks.size()) / indent_;
}

long ModernLines::CountSelects(long level, bool isCase) const {
  long count = 0;
  for (long k = 1; k <= level && k < static_cast<long>(kLevels); ++k) count += selectAt_[k] ? 1 : 0;
  if (isCase && level + 1 < static_cast<long>(kLevels) && selectAt_[level + 1]) ++count;
  return count;
}

long ModernLines::DirectiveLevels() const {
  // The loop puts the lines of each conditional block one level in; they
  // stand there only when the block is written so.
  long count = 0;
  for (std::size_t k = 0; k < directiveDepth_ && k < kDirectives; ++k) count += directives_[k].in ? 1 : 0;
  return count - static_cast<long>(directiveDepth_);
}

void ModernLines::Build(std::string_view mark, std::string_view line, std::size_t lead, char endTrap) {
  built_.clear();
  if (!mark.empty()) built_.append(mark);
  codeLevel_ = -1;
  direct_ = false;
  bool lineIsCode = false;
  const std::string_view blanks = line.substr(0, lead);
  std::string_view rest = line.substr(lead);
  if (!rest.empty() && IsBlank(rest.back())) rest = rest.substr(0, KeptLineEnd(rest, strings_));
  // The line's keywords in the case asked for; the caser sees the lines of
  // code in order, so that a block comment or DATA going on is followed.
  if (caser_.active() && !rest.empty()) [[unlikely]] rest = caser_.Recase(rest);
  if (rest.empty()) {
    NoteFirst(blanks, {});
    return;  // a blank line is empty
  }
  if (continues_) {
    // The next line of a continued statement keeps its offset from the
    // statement's first line.
    const std::size_t start = built_.size();
    if (blanks.starts_with(firstOld_)) {
      built_.append(firstNew_);
      built_.append(blanks.substr(firstOld_.size()));
    } else if (AllSpaces(blanks) && AllSpaces(firstOld_) && AllSpaces(firstNew_)) {
      const long moved = static_cast<long>(blanks.size()) + static_cast<long>(firstNew_.size()) -
                         static_cast<long>(firstOld_.size());
      if (moved > 0) built_.append(static_cast<std::size_t>(moved), ' ');
    } else {
      built_.append(blanks);
    }
    LengthWith(built_.size() - start, rest.size());
    built_.append(rest);
    return;
  }
  std::string_view number;
  std::string_view numberBlanks;
  const std::size_t digits = DigitRun(rest);
  if (digits != 0 && digits == rest.size()) {
    // A line number alone stands in column 1.
    built_.append(rest);
    NoteFirst(blanks, {});
    return;
  }
  if (digits != 0 && IsBlank(rest[digits])) {
    number = rest.substr(0, digits);
    std::size_t at = digits;
    while (at < rest.size() && IsBlank(rest[at])) ++at;
    numberBlanks = rest.substr(digits, at - digits);
    rest.remove_prefix(at);
  }
  // Where the statement is written: after a number, the blanks less the
  // one that parts it from the number.
  const std::string_view written = number.empty() ? blanks : numberBlanks.substr(1);
  if (!number.empty()) {
    built_.append(number);
    built_.push_back(' ');
  }
  const std::size_t start = built_.size();
  if (IsDirectiveLine(rest)) {
    // Directives and metacommands stand as written.
    if (number.empty()) {
      built_.append(blanks);
    } else {
      built_.assign(mark);
      built_.append(number);
      built_.append(numberBlanks);
    }
  } else {
    const long plain = level_;
    const bool comment = rest[0] == '\'' || IsRemAt(rest, 0) || (strings_ == StringRules::Escapes && rest.starts_with("/'"));
    long level = 0;
    if (comment) {
      // After a line number: where a statement would stand.
      level = plain + SelectsAround(plain, false) + DirectiveLevels();
    } else if (planned_ && firstBefore_ == 0) {
      level = labelIndent_ ? plain + SelectsAround(plain, false) + DirectiveLevels() : 0;
    } else {
      const long at = planned_ ? static_cast<long>(firstBefore_) - 1 : plain;
      lineIsCode = true;
      level = at + SelectsAround(at, firstIsCase_);
      if (directiveDepth_ != 0 && directiveDepth_ <= kDirectives) {
        Directive& inner = directives_[directiveDepth_ - 1];
        if (!inner.decided) {
          // The block's first line of code decides whether its lines stand
          // one level in.
          inner.decided = true;
          // (A level below 0, after a nesting error, is written at 0
          // either way, which could not tell.)
          const long base = level + DirectiveLevels();
          inner.in = base >= 0 && LevelOf(written) == base + 1;
        }
      }
      level += DirectiveLevels();
    }
    if (lineIsCode) codeLevel_ = level;
    if (mark.empty() && !tabs_ && rest.back() != endTrap) {
      // The common line: its number, its blanks and its bytes as they
      // stand, which the sink puts together where it keeps them.
      const long blanksBefore = level > 0 ? level * indent_ : 0;
      const std::size_t numbered = number.empty() ? 0 : number.size() + 1;
      LengthWith(LengthWithSpaces(numbered, blanksBefore), rest.size());
      direct_ = true;
      directNumber_ = number;
      directBefore_ = static_cast<std::size_t>(blanksBefore) + (number.empty() ? 0 : 1);
      directRest_ = rest;
      if (continuations_) {
        firstOld_.assign(blanks);
        // A numbered line's number stands in column 1.
        firstNew_.assign(number.empty() ? directBefore_ : 0, ' ');
      }
      return;
    }
    AppendLevel(built_, level);
  }
  LengthWith(built_.size(), rest.size());
  built_.append(rest);
  // A numbered line's number stands in column 1.
  NoteFirst(blanks, number.empty() ? std::string_view(built_).substr(start, built_.size() - rest.size() - start)
                                   : std::string_view());
}

void ModernLines::Emit(std::string_view source, bool written, std::string_view text, std::size_t markers,
                       bool markerFirst) {
  out_.SourceLine(source);
  if (markerFirst) out_.WriteLine(kNestingMarker);
  if (written && !text.empty() && text.back() == endTrap_) {
    // A last byte that would be read as part of the line's end gets a
    // blank after it, which the next reading drops again.
    trapped_.assign(text);
    trapped_.push_back(' ');
    text = trapped_;
  }
  if (written) out_.WriteLine(text);
  for (; markers != 0; --markers) out_.WriteMarker();
  out_.SourceLineDone();
}

void ModernLines::Flush(long closer) {
  for (std::size_t i = 0; i < waitingCount_; ++i) {
    const Waiting& w = waiting_[i];
    const std::string_view source = w.source;
    const long level = closer >= 0 && closer < w.level && w.has == closer ? closer : w.level;
    if (w.restSize != 0 && w.mark == 0 && !tabs_ && !w.dropped && source[w.restAt + w.restSize - 1] != endTrap_) {
      // The common comment line: its blanks and its bytes as they stand,
      // as for the common line of code.
      const long blanks = level > 0 ? level * indent_ : 0;
      LengthWith(LengthWithSpaces(0, blanks), w.restSize);
      const std::string_view comment = source.substr(w.restAt, w.restSize);
      if (!w.markerFirst && w.markers == 0) {
        out_.WriteKeptLine(source, static_cast<std::size_t>(blanks), comment);
        continue;
      }
      out_.SourceLine(source);
      if (w.markerFirst) out_.WriteLine(kNestingMarker);
      out_.WriteLaidOut(static_cast<std::size_t>(blanks), comment, 0, {});
      for (std::size_t m = w.markers; m != 0; --m) out_.WriteMarker();
      out_.SourceLineDone();
      continue;
    }
    flushed_.assign(source.substr(0, w.mark));
    if (w.restSize != 0) {
      AppendLevel(flushed_, level);
      LengthWith(flushed_.size(), w.restSize);
      flushed_.append(source.substr(w.restAt, w.restSize));
    }
    Emit(source, !w.dropped, flushed_, w.markers, w.markerFirst);
  }
  waitingCount_ = 0;
}

void ModernLines::EndOtherLine(std::string_view mark, bool asItStands, char endTrap) {
  const bool dropped = !wrote_ && line_.size() >= kNestingMarker.size() && TrimBlanks(line_) == kNestingMarker;
  const std::size_t lead = lead_;
  if (!asItStands && !continues_ && markers_ == 0 && (dropped || waitingCount_ != 0 || pendingMarkers_ == 0)) {
    // A comment alone waits for the line of code after it, and so do the
    // blank lines and old markers after it.
    std::string_view rest = line_.substr(lead);
    // A directive begins with no comment's first byte but for "'$" and "REM $".
    const bool comment = !rest.empty() &&
                         (rest[0] == '\'' || IsRemAt(rest, 0) || (strings_ == StringRules::Escapes && rest.starts_with("/'"))) &&
                         !IsDirectiveLine(rest);
    if (comment || (waitingCount_ != 0 && (rest.empty() || dropped))) {
      rest = rest.substr(0, KeptLineEnd(rest, strings_));
      const long level = level_ + SelectsAround(level_, false) + DirectiveLevels();
      const long has = LevelOf(line_.substr(0, lead));
      if (comment && !dropped && waitingCount_ == 0 && has == level && mark.empty() && !markerFirst_ && !tabs_ &&
          !rest.empty() && rest.back() != endTrap_) {
        // Written at the level a statement takes there, it stays there
        // whatever line comes next, and goes at once.
        const long blanks = level > 0 ? level * indent_ : 0;
        LengthWith(LengthWithSpaces(0, blanks), rest.size());
        NoteFirst(line_.substr(0, lead), {});
        out_.WriteKeptLine(source_, static_cast<std::size_t>(blanks), rest);
        return;
      }
      if (waitingCount_ == waiting_.size()) waiting_.emplace_back();
      Waiting& w = waiting_[waitingCount_++];
      w.source.assign(source_);
      w.mark = mark.size();
      w.restAt = static_cast<std::size_t>(rest.data() - source_.data());
      w.restSize = dropped ? 0 : rest.size();
      w.dropped = dropped;
      w.level = level;
      w.has = has;
      w.markers = 0;
      w.markerFirst = markerFirst_;
      NoteFirst(line_.substr(0, lead), {});
      return;
    }
  }
  bool written = true;
  codeLevel_ = -1;
  direct_ = false;
  if (dropped) {
    written = false;  // an old marker goes, to be written afresh where the nesting is still wrong
  } else if (asItStands) {
    built_.assign(mark);
    built_.append(line_);
  } else {
    Build(mark, line_, lead, endTrap);
  }
  // The line's level decides where the comments before it stand.
  const long closer = codeLevel_;
  if (waitingCount_ != 0) Flush(closer);
  pendingMarkers_ += markers_;
  std::size_t markers = 0;
  if (pendingMarkers_ != 0 &&
      !(continuations_ && written && LineEndsInContinuation(direct_ ? directRest_ : built_, strings_))) {
    markers = pendingMarkers_;
    pendingMarkers_ = 0;
  }
  if (direct_) {
    out_.SourceLine(source_);
    if (markerFirst_) out_.WriteLine(kNestingMarker);
    if (directNumber_.empty()) {
      out_.WriteLaidOut(directBefore_, directRest_, 0, {});
    } else {
      out_.WriteLaidOut(0, directNumber_, directBefore_, directRest_);
    }
    for (; markers != 0; --markers) out_.WriteMarker();
    out_.SourceLineDone();
    return;
  }
  Emit(source_, written, built_, markers, markerFirst_);
}

}  // namespace tavlo
