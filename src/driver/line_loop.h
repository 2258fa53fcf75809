#pragma once

#include <cstddef>
#include <string_view>

#include "driver/line_reader.h"
#include "format/layout.h"
#include "platform/break_trap.h"
#include "platform/speaker.h"

namespace tavlo {

/// The comment line written after a statement that broke the nesting.
inline constexpr std::string_view kNestingMarker = "'<<<<<<<<<<<<<<<<<<<<<< Nesting error detected!";

/// Where the formatted lines go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  /// Writes one output line, `text` without its line end.
  virtual void WriteLine(std::string_view text) = 0;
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
};

/// How the loop lays out one statement, when a test hands in a layout of its
/// own to see what the rest of the program does with its output; nullptr
/// stands for LayoutStatement.
using LayoutFunction = void (*)(std::string_view statement, const FormatSettings& settings, std::int16_t& level,
                                Text& out);

/// How the line loop ended.
enum class LoopEnd { Finished, Break };

/// Re-indents the whole module that `reader` reads, one statement per line,
/// into `sink`: each line cut at its colons, each statement laid out for the
/// nesting level, a leading line number put on a line of its own, comment-only
/// statements in column 1, and after a statement that closed a block that was
/// not open, or one still open at the end, the alarm and the nesting marker.
/// A break recorded by `breakTrap` ends the loop before the next line read,
/// statement or line written.
LoopEnd FormatLines(LineReader& reader, LineSink& sink, const FormatSettings& settings, Speaker& speaker,
                    const BreakTrap& breakTrap, LayoutFunction layout = nullptr);

}  // namespace tavlo
