#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/line_reader.h"
#include "format/layout.h"
#include "format/nesting_state.h"
#include "platform/break_trap.h"
#include "platform/speaker.h"
#include "text/byte_copy.h"

namespace tavlo {

class OutputGuard;

/// The comment line written after a statement that broke the nesting.
inline constexpr std::string_view kNestingMarker = "'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!";

/// Puts the line of `before` spaces, `code`, `after` spaces and `comment`
/// at `p`, which has room for it and kWriteSlack bytes more, which may be
/// written over; returns the end of the line.
inline char* PutLaidOut(char* p, std::size_t before, std::string_view code, std::size_t after,
                        std::string_view comment) {
  PutSpaces(p, before);
  p += before;
  CopyBytes(p, code.data(), code.size());
  p += code.size();
  PutSpaces(p, after);
  p += after;
  CopyBytes(p, comment.data(), comment.size());
  return p + comment.size();
}

/// Where the formatted lines go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  /// Writes one output line, `text` without its line end.
  virtual void WriteLine(std::string_view text) = 0;
  /// Writes the nesting marker that the loop puts after a statement that
  /// broke the nesting (an old marker it keeps comes through WriteLine); a
  /// sink that leaves the marker out (the language server's) drops it here.
  virtual void WriteMarker() { WriteLine(kNestingMarker); }
  /// Writes the line of `before` spaces, `code`, `after` spaces and
  /// `comment`, as a laid-out statement is made; a sink that can build it
  /// where it keeps it saves a copy.
  virtual void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) {
    Text line(before, ' ');
    line.append(code);
    line.append(after, ' ');
    line.append(comment);
    WriteLine(line);
  }
  /// Hears of each source line, without its line end, before the lines made
  /// from it are written; a sink that does not care ignores it.
  virtual void SourceLine(std::string_view /*line*/) {}
  /// Hears that every line made from the current source line was written,
  /// before the next is read and the bytes of this one are given up.
  virtual void SourceLineDone() {}
  /// The common line of a layout that keeps lines whole, in one call:
  /// SourceLine(`source`), the line of `blanks` spaces and `code`, then
  /// SourceLineDone; a sink that checks its lines may check this one at
  /// less cost, its code being mostly the source line's own bytes after
  /// their blanks, to the line's end.
  virtual void WriteKeptLine(std::string_view source, std::size_t blanks, std::string_view code) {
    SourceLine(source);
    WriteLaidOut(blanks, code, 0, {});
    SourceLineDone();
  }
  /// Hears, after the last source line, of the module's bytes from the
  /// Ctrl-Z that ended it to its physical end, when they are more than
  /// Ctrl-Z and NUL padding; WriteTail follows with the same bytes.
  virtual void SourceTail(std::string_view /*tail*/) {}
  /// Writes those bytes after the last line, as they are and with no line
  /// end of their own: they belong to the work file, not to the screen.
  virtual void WriteTail(std::string_view /*tail*/) {}
  /// The guard to which SourceLine and SourceLineDone only hand each source
  /// line on, doing nothing else: the loop then hands the lines to it
  /// itself, without two calls through the sink for each. Null otherwise.
  virtual OutputGuard* SourceGuard() { return nullptr; }
};

/// How the line loop ended.
enum class LoopEnd { Finished, Break };

/// Hears how the statements of a module move the nesting, each with the
/// number of the source line it stands on (from 1), for a caller that wants
/// to say where a block went wrong; the loop's output is the same with or
/// without one.
class NestingObserver {
 public:
  virtual ~NestingObserver() = default;
  /// A statement moved the level by `change`: +1 for the block it opens,
  /// minus the blocks it closes ("NEXT j, i" gives -2). `code` is its
  /// trimmed code without the comment ("NEXT j, i").
  virtual void LevelChanged(std::size_t line, std::string_view code, std::int16_t change) = 0;
  /// A directive of a dialect's preprocessor block moved its branches as
  /// `move` says (opened the block, ended one branch for the next, closed
  /// the block); `code` is its trimmed code ("#else"). Such a directive's
  /// change of level is told by this alone, never by LevelChanged. An
  /// observer that does not follow branches ignores it.
  virtual void BranchesMoved(std::size_t /*line*/, std::string_view /*code*/, const BranchMove& /*move*/) {}
  /// The loop wrote the nesting marker after the statement on `line` and
  /// goes on at level 0: `level` fell below zero there, or it is the level
  /// still open at the end of the module.
  virtual void NestingBroken(std::size_t line, std::int16_t level) = 0;
};

/// Where the lines a reader gives stand in the module, when the module is
/// formatted in parts.
struct ModulePart {
  /// The nesting level before the first line; after the loop, the level
  /// after the last.
  std::int16_t level = 0;
  /// Whether the reader's end is the module's end, where a block still open
  /// is a nesting error; a Ctrl-Z that ends the reader's bytes always is.
  bool endsModule = true;
  /// Whether the reader's first byte is the module's first, where a UTF-8
  /// byte order mark is no part of the first line's text: that line is
  /// laid out without it, and the first line written from it gets it in
  /// front, as it stood. Only there, too, may an old marker that the
  /// module begins with be kept (see FormatLines).
  bool startsModule = true;
  /// When set, the loop only follows the nesting: it puts here, in order,
  /// the change of level of each statement that changes it (Open +1, a
  /// Close minus the blocks it closes, 16-bit), and leaves to its caller
  /// the check of the level after it. Nothing it writes or sounds counts.
  std::vector<std::int16_t>* levelChanges = nullptr;
  /// Whether what follows a Ctrl-Z that ends the reader's bytes is the
  /// module's tail, for the loop to hand to SourceTail and WriteTail. The
  /// whole-module FormatLines sets it; the tail of a module read in parts
  /// runs past the part that holds its Ctrl-Z.
  bool writesTail = false;
  /// When set (and levelChanges is not), hears of every change of level
  /// and every nesting error.
  NestingObserver* observer = nullptr;
  /// False when the caller knows that no line of the module turns the
  /// re-indenting off ("tavlo:" stands nowhere in it): the loop then does
  /// not look at each line for a marker.
  bool mayHoldVerbatimMarkers = true;
};

/// Re-indents the whole module that `reader` reads, one statement per line,
/// into `sink`: each line cut at its colons, each statement laid out for the
/// nesting level, a leading line number put on a line of its own, comment-only
/// statements in column 1, and after a statement that closed a block that was
/// not open, or after the last statement of a module with a block still
/// open, the alarm and the nesting marker (never right after a line that
/// ends in a continuation "_", which would take the marker into its
/// statement: at the module's end the alarm then sounds alone, and an old
/// marker found there is kept where it stands). A line whose last byte would
/// be read again as part of its line end (a CR with LF line ends, a LF with
/// CR LF ones) is written with a blank after it, and when the module begins
/// with old markers and the first line written would hold such a byte,
/// which would decide other line ends when read again, one marker is kept
/// before it; so a second run changes nothing. In the QB64 and FreeBASIC
/// dialects (settings.dialect) their rules (NestingState) follow the module
/// from its first line, so a module part is formatted in them only from the
/// module's start. After the last line come, unchanged, the module's bytes
/// from the Ctrl-Z that ended it on, unless they are only Ctrl-Z and NUL
/// padding. A UTF-8 byte order mark at the module's start is written back
/// in front of the first line made from the first source line, which is
/// laid out as if it were not there. A break recorded by `breakTrap` ends
/// the loop before the next line read, statement or line written.
LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, NestingObserver* observer = nullptr);

/// The same for one part of a module.
LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, ModulePart& part);

/// The nesting level after the changes that FormatLines followed, from
/// `level` on: each change moves it, and a level below zero starts again
/// at zero, as after a nesting error.
std::int16_t LevelAfter(std::int16_t level, const std::vector<std::int16_t>& changes);

}  // namespace tavlo
