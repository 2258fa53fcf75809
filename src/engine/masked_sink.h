#pragma once

#include <string_view>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "format/block_comments.h"
#include "format/nesting_state.h"
#include "text/text.h"

namespace tavlo {

/// Passes the lines of a FreeBASIC module on to `out` with the block
/// comment text masked in the line being cut given back (BlockComments,
/// which masked it). A line whose last byte, given back, is one that
/// `reader` would read again as part of its line end gets a blank after
/// it, as the loop does for its lines.
class MaskedSink : public LineSink {
 public:
  MaskedSink(LineSink& out, BlockComments& comments, const LineReader& reader)
      : out_(out), comments_(comments), reader_(reader) {}

  void SourceLine(std::string_view line) override { out_.SourceLine(line); }
  void SourceLineDone() override { out_.SourceLineDone(); }

  // The bytes after the module's Ctrl-Z are never masked.
  void SourceTail(std::string_view tail) override { out_.SourceTail(tail); }
  void WriteTail(std::string_view tail) override { out_.WriteTail(tail); }

  void WriteMarker() override { out_.WriteMarker(); }

  /// Sets `goesOn` for each line whose bytes it puts back: whether the line
  /// then ends in a continuation, as LineEndsInContinuation reads it with
  /// `strings`.
  void TellGoesOn(bool& goesOn, StringRules strings) {
    goesOn_ = &goesOn;
    strings_ = strings;
  }

  void WriteLine(std::string_view text) override {
    if (!comments_.Holds(text)) {
      out_.WriteLine(text);
      return;
    }
    line_.assign(text);
    Restore();
  }

  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) override {
    if (!comments_.Holds(code) && !comments_.Holds(comment)) {
      out_.WriteLaidOut(before, code, after, comment);
      return;
    }
    line_.assign(before, ' ');
    line_.append(code);
    line_.append(after, ' ');
    line_.append(comment);
    Restore();
  }

 private:
  void Restore() {
    comments_.Unmask(line_);
    if (!line_.empty() && line_.back() == (reader_.lineEnds() == LineEnds::Lf ? '\r' : '\n')) line_.push_back(' ');
    if (goesOn_ != nullptr) *goesOn_ = LineEndsInContinuation(line_, strings_);
    out_.WriteLine(line_);
  }

  LineSink& out_;
  BlockComments& comments_;
  const LineReader& reader_;
  bool* goesOn_ = nullptr;
  StringRules strings_ = StringRules::Plain;
  Text line_;
};

}  // namespace tavlo
