#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/keyword_letters.h"
#include "engine/line_loop.h"
#include "format/code_comment.h"
#include "format/dialect.h"
#include "format/lexing.h"
#include "format/layout.h"
#include "format/nesting_state.h"
#include "text/text.h"
#include "text/vector_scan.h"

namespace tavlo {

namespace guard_bytes {

// Bytes that may come and go between a source line and its output.
inline bool IsPassedOver(char c) { return c == ' ' || c == '\t' || c == ':' || c == '\0'; }
// The matcher of those bytes.
struct PassedOver {
  template <typename L, vector_scan::Runs>
  TAVLO_ALWAYS_INLINE unsigned Chunk(typename L::Vec x) const {
    using vector_scan::Is;
    return L::Bits(L::Or(L::Or(Is<L>(x, ' '), Is<L>(x, '\t')), L::Or(Is<L>(x, ':'), Is<L>(x, '\0'))));
  }
  bool Byte(char c) const { return IsPassedOver(c); }
};
// Whether the `size` bytes from `at` on of the `n` bytes at `line` are all
// blanks, colons and NUL. They are mostly a statement's indentation or the
// blanks before its comment, looked at 16 at a time where the machine can,
// a short run by a load of the line's last 16 or 8 bytes, which holds it.
template <typename L = vector_scan::NativeLanes>
inline bool AllPassedOver(const char* line, std::size_t n, std::size_t at, std::size_t size) {
  const PassedOver passed;
  for (; size >= 16; at += 16, size -= 16) {
    if (passed.Chunk<L, vector_scan::Runs::kOne>(L::Load(line + at)) != 0xFFFFu) return false;
  }
  if (size == 0) return true;
  const unsigned wanted = (1u << size) - 1;  // the bits of the `size` bytes
  auto bits = [&passed](typename L::Vec x) { return passed.Chunk<L, vector_scan::Runs::kOne>(x); };
  if (n - at >= 16) return (bits(L::Load(line + at)) & wanted) == wanted;
  if (n >= 16) return (bits(L::Load(line + n - 16)) >> (at - (n - 16)) & wanted) == wanted;
  if (n >= 8 && n - at <= 8) return ((bits(L::Load8(line + n - 8)) & 0xFFu) >> (at - (n - 8)) & wanted) == wanted;
  for (std::size_t i = at; i < at + size; ++i) {
    if (!IsPassedOver(line[i])) return false;
  }
  return true;
}

}  // namespace guard_bytes

/// Checks, line by line, that the re-indented module holds the code of its
/// source and nothing else, and hands every line on to `next` unchanged. The
/// bytes of each source line less blanks, colons and NUL must equal, in
/// order, those of the lines made from it less blanks, colons and marker
/// lines; a line-number line stands for the run of digits it was cut from,
/// digit for digit after its leading zeros (" 200 " for "00200"), a
/// decimal label's line for its bytes exactly (" 03.10 " for "03.10"), and
/// a marker statement in the source may be gone. The bytes written after the
/// last line from the module's Ctrl-Z on must be those the source holds
/// there, every one. The first fault is remembered with its source line (the
/// line after the last for the bytes after a Ctrl-Z); the caller decides what
/// to do once the loop has ended. Linear in the size of a line.
class OutputGuard final : public LineSink {
 public:
  /// Whether the guard keeps a copy of each source line, or the caller
  /// keeps the bytes of the view it hands over until the next source line,
  /// or until it calls KeepSourceLine. With KeptByCaller the guard owns
  /// nothing of them: bytes that change under the view meanwhile are read
  /// as they are then, and the output is found at fault against them.
  enum class SourceBytes { Copied, KeptByCaller };

  explicit OutputGuard(LineSink& next, SourceBytes sourceBytes = SourceBytes::Copied)
      : next_(&next), copySource_(sourceBytes == SourceBytes::Copied) {}
  /// A guard that only checks: what it takes goes nowhere.
  explicit OutputGuard(SourceBytes sourceBytes) : next_(nullptr), copySource_(sourceBytes == SourceBytes::Copied) {}

  /// Under the continuation rule of `dialect` (QB64, FreeBASIC; QuickBASIC
  /// has none) also checks that the statements keep their bounds: the last
  /// line made from each source line ends in a continuation "_" exactly
  /// when the bytes of the source line it was made from do
  /// (LineEndsInContinuation, with the dialect's strings; a marker line
  /// written after it ends in none), so that no line is joined to a
  /// statement it was not part of or parted from one it was. A "_" alone or
  /// after a colon, which joins a line to no statement, stands for either.
  /// A source line that gives no line (an old marker dropped) is held
  /// against the last line written before it.
  void FollowContinuations(Dialect dialect) {
    if (dialect == Dialect::Qb) return;
    continuations_ = true;
    strings_ = dialect == Dialect::Fb ? StringRules::Escapes : StringRules::Plain;
  }

  /// For a layout that keeps every line whole (the modern style): each
  /// source line gives exactly one line (a source line that is an old
  /// marker may give none), whose bytes are the source line's own but for
  /// the blanks before its first byte, those between a leading line number
  /// and the statement after it, and those at its end outside a string the
  /// line leaves open; marker lines may be added. Nothing else is accepted.
  void KeepLinesWhole() { wholeLines_ = true; }
  /// Under a keyword case other than Keep also accepts, in the lines made
  /// from each source line, letters of the dialect's keywords in another
  /// case, as KeywordLetters reads the source line on its own; every other
  /// byte is compared as it is.
  void AllowKeywordCase(Dialect dialect, KeywordCase keywordCase) {
    if (keywordCase == KeywordCase::Keep) return;
    letters_.emplace(dialect);
  }

  void SourceLine(std::string_view line) override {
    EndSourceLine();
    ++lineNumber_;
    wholeWritten_ = 0;
    wholeEnded_ = false;
    if (letters_.has_value()) [[unlikely]] letters_->Read(line);
    if (copySource_) {
      kept_.assign(line);
      source_ = kept_;
    } else {
      source_ = line;
    }
    pos_ = 0;
    atStatementStart_ = true;
    segmentStart_ = 0;
    sourceEnded_ = false;
    if (next_ != nullptr) next_->SourceLine(line);
  }
  /// With the source lines kept by the caller, checks that the current one
  /// was matched to its end and lets go of its bytes.
  void SourceLineDone() override {
    if (copySource_) return;
    EndSourceLine();
    // Nothing more is to come of it; what is left counts as matched.
    source_ = {};
    pos_ = 0;
  }
  void WriteLine(std::string_view text) override;
  /// Hands the marker on and takes it as WriteLine takes a marker line.
  void WriteMarker() override;
  /// Hands the line on in its pieces and takes it as WriteLine does.
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) override;

  /// SourceLine(`line`), CheckLaidOut of the line of `blanks` spaces and
  /// `code`, and SourceLineDone, in one: the common line of a layout that
  /// keeps lines whole, which costs least when `code` is the line's own
  /// bytes after its blanks, to its end, and the guard only checks source
  /// lines that the caller keeps.
  void CheckKeptLine(std::string_view line, std::size_t blanks, std::string_view code) {
    if (next_ == nullptr && !copySource_ && wholeLines_ && !letters_.has_value() && lineNumber_ != 0 &&
        faultLine_ == 0 && !code.empty() && code.size() <= line.size() && !IsBlank(code.back())) {
      const std::size_t lead = line.size() - code.size();
      if (code.data() == line.data() + lead && vector_scan::LeadingBlanks(line, 0) == lead) {
        // What the three calls would leave: the line ended, with its one line.
        if (!wholeEnded_) EndWholeLine();
        ++lineNumber_;
        wholeWritten_ = 1;
        wholeEnded_ = true;
        source_ = {};
        pos_ = 0;
        atStatementStart_ = true;
        segmentStart_ = 0;
        sourceEnded_ = false;
        return;
      }
    }
    SourceLine(line);
    CheckLaidOut({}, blanks, code, 0, {});
    SourceLineDone();
  }

  /// Checks, without handing it on, the line `text` that was built of
  /// `before` spaces, `code`, `after` spaces and `comment`. Where code and
  /// comment are the current source line's own bytes, in their order,
  /// with nothing but blanks, colons and NUL before each, the line holds
  /// its code by where they stand, and its bytes need not be compared; the
  /// verdict is the one WriteLine gives. `text` may be empty when the line
  /// was not built: it is built here when it is needed.
  void CheckLaidOut(std::string_view text, std::size_t before, std::string_view code, std::size_t after,
                    std::string_view comment) {
    if (faultLine_ != 0) return;
    const std::size_t size = before + code.size() + after + comment.size();
    if (wholeLines_) [[unlikely]] {
      // A line of blanks and then the source line's bytes after its own
      // blanks, to its end, is whole.
      if (after == 0 && comment.empty() && !code.empty() && !IsBlank(code.back()) &&
          (lineNumber_ != 1 || !StartsWithUtf8Mark(source_))) {
        // The modern style hands over the source's own bytes: then the
        // views are the same and no byte need be compared.
        const std::string_view whole = source_.substr(vector_scan::LeadingBlanks(source_, 0));
        if (whole.size() == code.size() && (whole.data() == code.data() || whole == code)) {
          if (++wholeWritten_ != 1) Fault();
          return;
        }
      }
      // A numbered line: its number where the source line has it, blanks,
      // and the bytes after the number's blanks to the line's end.
      if (before == 0 && after != 0 && !code.empty() && !comment.empty() && !IsBlank(comment.back()) &&
          KeptWithNumber(code, comment)) {
        if (++wholeWritten_ != 1) Fault();
        return;
      }
      // An empty line for a line of blanks.
      if (size == 0 && vector_scan::LeadingBlanks(source_, 0) == source_.size()) {
        if (++wholeWritten_ != 1) Fault();
        return;
      }
      CheckBuilt(text, size, before, code, after, comment);
      return;
    }
    if (continuations_) [[unlikely]] {
      // A line that may end in a continuation is read whole.
      if (code.find('_') != std::string_view::npos || comment.find('_') != std::string_view::npos) {
        CheckBuilt(text, size, before, code, after, comment);
        return;
      }
      outputGoesOn_ = GoesOn::No;
      segmentStart_ = pos_;
    }
    // A line that ends in the blanks before no comment is no line the loop lays out.
    if (!(comment.empty() && after != 0) && HeldInPlace(size, code, comment)) return;
    CheckBuilt(text, size, before, code, after, comment);
  }
  /// The source's bytes from its Ctrl-Z on; given in pieces, they are
  /// taken one after the other.
  void SourceTail(std::string_view tail) override;
  void WriteTail(std::string_view tail) override;

  /// Takes a copy of the current source line, whose bytes the caller is
  /// about to give up.
  void KeepSourceLine();

  /// Checks that the current source line has been matched to its end,
  /// before its bytes are given up; the next SourceLine does so otherwise.
  void EndOfSourceLine() { EndSourceLine(); }

  /// The next source line could not be had: a fault at its number.
  void SourceLineLost() {
    EndSourceLine();
    ++lineNumber_;
    if (faultLine_ == 0) Fault();
  }

  /// Ends the check after the last line; true when every line held its code.
  bool Finish();

  /// The number of the first source line (from 1) whose output was wrong,
  /// 0 while there is none.
  std::size_t faultLine() const { return faultLine_; }

 private:
  void Check(std::string_view text);
  // Checks the laid-out line of `size` bytes by its bytes, building it
  // when `text` is empty.
  void CheckBuilt(std::string_view text, std::size_t size, std::size_t before, std::string_view code,
                  std::size_t after, std::string_view comment);
  // CheckLaidOut's test by where the pieces stand; false when it cannot say.
  // The line's bytes other than blanks, colons and NUL are those of code and
  // comment, which the source holds from pos_ on with only such bytes
  // between: Check would match them there. It would end where the last piece
  // ends, after a byte that is not a colon, so at no statement's start. A
  // line that ends in a colon or a blank (a number line), or has the
  // marker's length, is left to Check, as is every line whose pieces stand
  // elsewhere. Inline: it decides nearly every line.
  bool HeldInPlace(std::size_t size, std::string_view code, std::string_view comment) {
    if (size == kNestingMarker.size()) return false;
    const std::string_view last = comment.empty() ? code : comment;
    if (last.empty() || guard_bytes::IsPassedOver(last.back())) return false;
    // Addresses compared as numbers: the pieces may lie in another buffer.
    const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const char* const source = source_.data();
    const std::size_t n = source_.size();
    const std::uintptr_t begin = address(source);
    std::size_t at = pos_;
    // Takes the piece where it stands, after the bytes passed over before it.
    auto take = [&](std::string_view piece) {
      if (piece.empty()) return true;
      const std::uintptr_t from = address(piece.data());
      if (from < begin + at || from > begin + n || begin + n - from < piece.size()) return false;
      const std::size_t start = static_cast<std::size_t>(from - begin);
      if (start != at && !guard_bytes::AllPassedOver(source, n, at, start - at)) return false;
      at = start + piece.size();
      return true;
    };
    if (!take(code) || !take(comment)) return false;
    pos_ = at;
    atStatementStart_ = false;
    return true;
  }
  // Whether `number` and `rest` are the current source line's own bytes:
  // the number, all digits, after the line's blanks, and the rest to the
  // line's end, with only blanks between them.
  bool KeptWithNumber(std::string_view number, std::string_view rest) const {
    const std::size_t lead = vector_scan::LeadingBlanks(source_, 0);
    const std::size_t numberEnd = lead + number.size();
    if (number.data() != source_.data() + lead || numberEnd >= source_.size() ||
        rest.size() > source_.size() - numberEnd - 1) {
      return false;
    }
    const std::size_t restAt = source_.size() - rest.size();
    if (rest.data() != source_.data() + restAt || (lineNumber_ == 1 && StartsWithUtf8Mark(source_))) return false;
    for (const char c : number) {
      if (!IsDigit(c)) return false;
    }
    for (std::size_t at = numberEnd; at < restAt; ++at) {
      if (!IsBlank(source_[at])) return false;
    }
    return true;
  }
  // A line matched to its last byte needs no more looking at, the common case.
  void EndSourceLine() {
    if (wholeLines_) [[unlikely]] {
      EndWholeLine();
      return;
    }
    if (continuations_) [[unlikely]] NoteSourceGoesOn();
    if ((pos_ != source_.size() || sourceGoesOn_ != outputGoesOn_) && lineNumber_ != 0 && faultLine_ == 0) {
      FinishSourceLine();
    }
  }
  // How the source line ends, read from where the last line made from it
  // began to match (the whole line when none was), its blanks and colons
  // passed over: the same statement's bytes as that line holds. Once.
  void NoteSourceGoesOn() {
    if (sourceEnded_) return;
    sourceEnded_ = true;
    std::size_t at = std::min(segmentStart_, source_.size());
    while (at < source_.size() && guard_bytes::IsPassedOver(source_[at])) ++at;
    sourceGoesOn_ = HowLineGoesOn(source_.substr(at));
  }
  void FinishSourceLine();
  // The checks of KeepLinesWhole: one line written, and the count at the
  // source line's end.
  void CheckWholeLine(std::string_view text);
  void EndWholeLine();
  // How a line ends under the continuation rule: not going on, joining the
  // next line to no statement (a "_" alone or after a colon), or going on
  // as its statement's next piece.
  enum class GoesOn : std::uint8_t { No, Joins, Yes };
  GoesOn HowLineGoesOn(std::string_view line) const;
  void SkipIgnored();
  void SkipDroppedMarker();
  bool TakeLineNumber(std::string_view text);
  // Where the source line's first byte that is not passed over stands.
  std::size_t SkippedStart() const;
  void Fault() { faultLine_ = lineNumber_ == 0 ? 1 : lineNumber_; }

  LineSink* next_;  // null: the lines go nowhere
  bool copySource_;
  Text kept_;                   // the copy of the source line, when there is one
  Text laidOut_;                // the line WriteLaidOut builds
  std::string_view source_;     // the current source line
  std::size_t pos_ = 0;        // its first byte not yet matched
  bool atStatementStart_ = true;  // nothing but blanks since a colon, a line number or the line's start
  std::size_t lineNumber_ = 0;
  std::size_t faultLine_ = 0;
  bool inTail_ = false;           // the source's lines are over: its tail has come
  std::string tail_;              // the source's bytes from its Ctrl-Z on, when they count
  std::size_t tailMatched_ = 0;  // how many of them were written
  bool continuations_ = false;    // the statements' bounds are checked
  StringRules strings_ = StringRules::Plain;
  GoesOn sourceGoesOn_ = GoesOn::No;  // how the current source line ends
  GoesOn outputGoesOn_ = GoesOn::No;  // how the last line written ends
  std::size_t segmentStart_ = 0;      // where the last line made from the source line began to match
  bool sourceEnded_ = true;           // sourceGoesOn_ is known for the current source line
  bool wholeLines_ = false;           // KeepLinesWhole
  std::size_t wholeWritten_ = 0;      // lines other than markers written for the current source line
  bool wholeEnded_ = true;            // its count was checked
  std::optional<KeywordLetters> letters_;  // under a keyword case: the current source line's keyword letters
  // The marks of letters_ for MatchCode, null without a keyword case.
  const char* CaseFree() const { return letters_.has_value() ? letters_->marks() : nullptr; }
};

/// Where matching one output line against its source line left off.
struct CodeMatch {
  bool ok = true;          // every byte of code in the output line was found in order
  std::size_t pos = 0;     // the first source byte not yet matched
  bool atStatementStart = true;
};

/// Matches the bytes of `text` less blanks, colons and NUL against those of
/// `source` from `pos` on, less the same; `atStatementStart` says whether only
/// blanks have come since a colon, and is kept up to date. Blanks, colons and
/// NUL after the last byte matched may or may not have been passed over.
/// MatchCode("  a: b", "a:b c", 0, true) gives ok, pos 3 or 4, false.
/// When `caseFree` is set (a byte for each of `source`), a letter of `text`
/// also matches the same letter in the other case where caseFree is not 0.
CodeMatch MatchCode(std::string_view text, std::string_view source, std::size_t pos, bool atStatementStart,
                    const char* caseFree = nullptr);

/// What a run says when the guard finds a fault: "TAVLO found a fault in its
/// own output at line 3; PROG.BAS is unchanged".
std::string GuardFaultText(std::size_t line, std::string_view moduleName);

/// Gives `guard` the next source line from `again`, a second reading of the
/// module, or tells it the line is lost when that reading has none or fails
/// (the module is not what the loop read). Nothing once the guard has found
/// a fault.
void GuardNextSourceLine(OutputGuard& guard, LineReader& again);

}  // namespace tavlo
