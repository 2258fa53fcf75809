#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_loop.h"
#include "format/code_comment.h"
#include "format/keyword_case.h"
#include "format/classify.h"
#include "format/layout.h"
#include "format/lexing.h"
#include "text/byte_class.h"
#include "text/text.h"
#include "text/vector_scan.h"

namespace tavlo {

/// The modern style's layout of a module: every source line is written
/// whole, and only the blanks before its first statement (after a leading
/// line number: the number, one blank, then those blanks) are set anew;
/// those at its end go, but for the bytes of a string the line leaves
/// open. The line loop runs over the module as for the classic style, with
/// the settings of LoopSettings, into this sink, which takes where it
/// plans each statement for the level it stands at and writes, at each
/// source line's end, the line made from it and the markers after it to
/// `out`. The source lines go to `out` too (SourceLine, SourceLineDone),
/// each with its line: comment lines wait, copied, for the next line of
/// code, which decides where they stand.
///
/// Where a line stands: a statement's level at its nesting (a closer or a
/// middle word at its opener's), in units of `indent` spaces or of one TAB;
/// with caseIndent, CASE one level inside its SELECT and its statements one
/// more; a label at column 1 or, with labelIndent, at the level; a comment
/// alone at the level a statement would take there or, right before a
/// line that begins with a closer or a middle word (blank lines and other
/// comments between), at that line's level when it is written there; a
/// metacommand or a directive as
/// written, the lines of a conditional block one level in when its first
/// line of code is written so; the next lines of a statement continued
/// with "_" at the offset from its first line they had; lines kept as they
/// stand (between "tavlo: off" and "tavlo: on", inside a block comment) as
/// they are, and an old marker line dropped as in the classic style.
class ModernLines final : public LineSink {
 public:
  ModernLines(LineSink& out, const FormatSettings& settings);

  /// The settings the loop runs with: no first tab and one space a level,
  /// so that a statement's planned blanks are its level plus one (none for
  /// a label).
  static FormatSettings LoopSettings(const FormatSettings& settings);

  /// A source line begins (`line` without a byte order mark), at nesting
  /// `level`; `continues` when it is the next piece of a statement
  /// continued on the line before; `directives` the preprocessor blocks
  /// open, each of which the level counts.
  /// `lead` is the number of blanks the line begins with, when the caller
  /// knows it.
  void BeginLine(std::string_view line, std::int16_t level, bool continues, std::size_t directives,
                 std::size_t lead = std::string_view::npos) {
    lead_ = lead != std::string_view::npos ? lead : vector_scan::LeadingBlanks(line, 0);
    // A conditional block opened since the line before is undecided.
    if (directives != directiveDepth_) [[unlikely]] {
      for (std::size_t k = directiveDepth_; k < directives && k < kDirectives; ++k) directives_[k] = Directive{};
      directiveDepth_ = directives;
    }
    line_ = line;
    level_ = level < 0 ? 0 : level;
    continues_ = continues;
    planned_ = false;
    firstIsCase_ = false;
    wrote_ = false;
    markerFirst_ = false;
    markers_ = 0;
    // The SELECT blocks above the level are closed.
    for (; selectTop_ > static_cast<std::size_t>(level_); --selectTop_) selectAt_[selectTop_] = false;
  }

  /// The loop planned a statement of the line: `before` blanks before
  /// `code`, which is not empty.
  void Planned(std::size_t before, std::string_view code) {
    // The code of a line number's line begins with its digits; its
    // statement comes after.
    if (IsDigit(code[0])) return;
    // Only CASE indented asks where the SELECT blocks are.
    if (caseIndent_) NoteSelect(before, code);
    if (planned_) return;
    planned_ = true;
    firstBefore_ = before;
    firstIsCase_ = caseIndent_ && UpperByte(code[0]) == 'C' && EqualsUpper(KeywordOf(code), "CASE");
  }

  /// Writes the line made from the current source line, with `mark` in
  /// front; as it stands when `asItStands`. `endTrap` is the byte that, last
  /// on a line, would be read as part of its line end. Then the markers the
  /// loop wrote for it, unless the line goes on as a statement continued
  /// with "_": they then follow the statement's last line.
  void EndLine(std::string_view mark, bool asItStands, char endTrap) {
    endTrap_ = endTrap;
    if (!EndPlainLine(mark, asItStands)) EndOtherLine(mark, asItStands, endTrap);
  }

  /// The common line of code in place of BeginLine, the loop's statements
  /// and EndLine, when the loop knows without laying it out that `line`,
  /// which begins with `lead` blanks, is
  /// one plain statement that stands at nesting `level`, no comment and no
  /// label, and begins with no line number: written at once when nothing
  /// waits or is owed before it and its bytes need nothing of Build; false,
  /// with nothing done, when it is to go the common way.
  bool WriteStanding(std::string_view line, std::size_t lead, std::int16_t level, char endTrap) {
    if (pendingMarkers_ != 0 || waitingCount_ != 0 || tabs_ || directiveDepth_ != 0 || level < 0) return false;
    if (lead == line.size() || IsBlank(line.back()) || line.back() == endTrap) return false;
    // As BeginLine and EndLine would take it.
    BeginLine(line, level, false, 0, lead);
    endTrap_ = endTrap;
    WritePlain(level, false, lead);
    return true;
  }

  /// A line that the loop planned as one statement, all of `line` after
  /// its `lead` blanks, `before` blanks at nesting `level` (where the line
  /// began): in place of BeginLine, Planned and EndLine, written at once
  /// when it is the common line of code and nothing waits or is owed
  /// before it; false, with nothing done, when it is to go the common way.
  bool WritePlanned(std::string_view line, std::size_t lead, std::int16_t level, std::size_t before,
                    char endTrap) {
    // CASE indented follows the SELECT blocks through Planned; a label
    // is planned no blanks.
    if (caseIndent_ || pendingMarkers_ != 0 || waitingCount_ != 0 || tabs_ || directiveDepth_ != 0 || level < 0 ||
        before == 0 || lead == line.size()) {
      return false;
    }
    const char first = UpperByte(line[lead]);
    const char last = line.back();
    if (IsDigit(first) || first == '$' || first == '#' || first == '\'' || first == '/' || IsBlank(last) ||
        last == endTrap || (first == 'R' && IsRemAt(line, lead))) {
      return false;
    }
    // As BeginLine, Planned and EndLine would take it.
    BeginLine(line, level, false, 0, lead);
    planned_ = true;
    firstBefore_ = before;
    wrote_ = true;
    endTrap_ = endTrap;
    WritePlain(static_cast<long>(before) - 1, false, lead);
    return true;
  }

  /// Writes the comment lines still waiting, after the last source line.
  void Finish() { Flush(-1); }

  void SourceLine(std::string_view line) override { source_ = line; }
  void SourceTail(std::string_view tail) override {
    Finish();
    out_.SourceTail(tail);
  }
  void WriteTail(std::string_view tail) override { out_.WriteTail(tail); }
  void WriteLine(std::string_view text) override;
  void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override { wrote_ = true; }
  void WriteMarker() override { ++markers_; }

 private:
  static constexpr std::size_t kLevels = 64;      // the SELECT blocks followed, by level
  static constexpr std::size_t kDirectives = 32;  // the conditional blocks followed, nested

  void NoteSelect(std::size_t before, std::string_view code) {
    // A SELECT opens the level it is planned at (its planned blanks).
    if (before < kLevels && UpperByte(code[0]) == 'S' && EqualsUpper(KeywordOf(code), "SELECT")) {
      selectAt_[before] = true;
      if (before > selectTop_) selectTop_ = before;
    }
  }
  // The blanks of `level` units.
  void AppendLevel(std::string& into, long level) const;
  // The units `blanks` make, or -1 when they are not a whole number of them.
  long LevelOf(std::string_view blanks) const;
  // The SELECT blocks open around a line whose first statement stands at `level`.
  long SelectsAround(long level, bool isCase) const {
    if (!caseIndent_) return 0;
    return CountSelects(level, isCase);
  }
  long CountSelects(long level, bool isCase) const;
  // The levels the conditional blocks around the line add to the loop's.
  long DirectiveLevels() const;
  // The line made from `line`, whose first `lead` bytes are blanks.
  void Build(std::string_view mark, std::string_view line, std::size_t lead, char endTrap);
  // The common line of code, written at once when it is one: no comment
  // waits before it, nothing is owed after the line before, and it begins
  // with a plain statement's letter; false, with nothing written, when it
  // is not.
  bool EndPlainLine(std::string_view mark, bool asItStands) {
    // Nothing waits or is owed, and the line is its own statement's first.
    if (asItStands || continues_ || markers_ != 0 || pendingMarkers_ != 0 || waitingCount_ != 0 || !mark.empty() ||
        tabs_ || markerFirst_ || directiveDepth_ != 0) {
      return false;
    }
    // It begins with a byte that begins no comment, directive, metacommand,
    // line number or old marker, and ends in a byte it keeps, and its first
    // statement is no label.
    const std::size_t lead = lead_;
    if (lead == line_.size()) {
      // A blank line is empty.
      NoteFirst(line_, {});
      out_.WriteKeptLine(source_, 0, {});
      return true;
    }
    const char first = UpperByte(line_[lead]);
    const char last = line_.back();
    if (IsDigit(first) || first == '$' || first == '#' || first == '\'' || first == '/' || IsBlank(last) ||
        last == endTrap_ || (first == 'R' && IsRemAt(line_, lead))) {
      return false;
    }
    if (planned_ && firstBefore_ == 0) return false;
    WritePlain(planned_ ? static_cast<long>(firstBefore_) - 1 : level_, firstIsCase_, lead);
    return true;
  }
  // The blanks before the first line of a statement as written and as laid
  // out, which the lines it goes on on keep their offset from; only where
  // statements go on.
  void NoteFirst(std::string_view written, std::string_view laidOut) {
    if (!continuations_) return;
    firstOld_.assign(written);
    firstNew_.assign(laidOut);
  }
  // Every other line: comments that wait, lines built, markers owed.
  void EndOtherLine(std::string_view mark, bool asItStands, char endTrap);
  // Writes the current line of code, whose first `lead` bytes are blanks,
  // for a first statement planned at level `at` (a CASE when `isCase`),
  // and ends its source line: nothing is owed after it.
  void WritePlain(long at, bool isCase, std::size_t lead) {
    const std::string_view rest = line_.substr(lead);
    const long level = at + SelectsAround(at, isCase);
    const long blanks = level > 0 ? level * indent_ : 0;
    LengthWith(LengthWithSpaces(0, blanks), rest.size());
    if (continuations_) {
      firstOld_.assign(line_.substr(0, lead));
      firstNew_.assign(static_cast<std::size_t>(blanks), ' ');
    }
    // The keywords in the case asked for, as Build writes them.
    const std::string_view code = caser_.active() ? caser_.Recase(rest) : rest;
    if (markerFirst_) [[unlikely]] {
      out_.SourceLine(source_);
      out_.WriteLine(kNestingMarker);
      out_.WriteLaidOut(static_cast<std::size_t>(blanks), code, 0, {});
      out_.SourceLineDone();
      return;
    }
    out_.WriteKeptLine(source_, static_cast<std::size_t>(blanks), code);
  }
  // Writes the source line `source`, `text` made from it when `written`,
  // and `markers` markers (a marker first when `markerFirst`).
  void Emit(std::string_view source, bool written, std::string_view text, std::size_t markers, bool markerFirst);
  // Writes the comment lines waiting, each at its level or, when it is
  // written at `closer` (a level below its own, -1 for none), there.
  void Flush(long closer);

  // A source line that waits for the next line of code: a comment alone,
  // a blank line or an old marker after one.
  struct Waiting {
    std::string source;   // the source line, with its byte order mark
    std::size_t mark = 0;  // the mark's size
    std::size_t restAt = 0;
    std::size_t restSize = 0;  // the comment; none for a blank line
    bool dropped = false;      // an old marker, which gives no line
    long level = 0;            // where a statement would stand
    long has = -1;             // where it is written, in levels
    std::size_t markers = 0;
    bool markerFirst = false;
  };

  LineSink& out_;
  long indent_;
  bool tabs_;
  bool caseIndent_;
  bool labelIndent_;
  bool continuations_;
  StringRules strings_;
  KeywordCaser caser_;  // the keywords' case of the kept lines

  std::string_view source_;  // the source line as the loop was given it
  std::string_view line_;
  std::size_t lead_ = 0;  // the blanks it begins with
  std::int16_t level_ = 0;
  bool continues_ = false;
  bool planned_ = false;
  std::size_t firstBefore_ = 0;
  bool firstIsCase_ = false;
  bool wrote_ = false;
  bool markerFirst_ = false;
  std::size_t markers_ = 0;
  std::size_t pendingMarkers_ = 0;

  std::array<bool, kLevels> selectAt_{};
  std::size_t selectTop_ = 0;  // no SELECT is marked above it
  struct Directive {
    bool decided = false;
    bool in = false;
  };
  std::array<Directive, kDirectives> directives_{};
  std::size_t directiveDepth_ = 0;

  std::string firstOld_;  // the blanks before the first line of a statement, as written
  std::string firstNew_;  // and as laid out
  std::string built_;     // the line written
  bool direct_ = false;   // or, for the common line, its number, its blanks and its bytes:
  std::string_view directNumber_;
  std::size_t directBefore_ = 0;
  std::string_view directRest_;
  long codeLevel_ = -1;   // the level of the line built when it is a line of code, else -1
  std::vector<Waiting> waiting_;  // kept, with their buffers, for the next
  std::size_t waitingCount_ = 0;
  std::string flushed_;   // a waiting line's text
  std::string trapped_;   // a line that ends in endTrap_, with a blank after it
  char endTrap_ = '\n';
};

}  // namespace tavlo
