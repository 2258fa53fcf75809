#pragma once

#include <string_view>

#include "engine/line_loop.h"
#include "format/nesting_state.h"
#include "text/text.h"

namespace tavlo {

/// Passes the lines of a dialect's module on to `out`, putting back the
/// block comment text that NestingState masked in the line being cut: each
/// mask byte in the output stands for the next masked byte, in order, as
/// the lines keep the order of the bytes they are made of. A line whose
/// last byte, put back, is one that `reader` would read again as part of
/// its line end gets a blank after it, as the loop does for its lines.
class MaskedSink : public LineSink {
 public:
  MaskedSink(LineSink& out, const NestingState& state, const LineReader& reader)
      : out_(out), state_(state), reader_(reader) {}

  void SourceLine(std::string_view line) override {
    next_ = 0;
    out_.SourceLine(line);
  }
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
    if (!Holds(text)) {
      out_.WriteLine(text);
      return;
    }
    line_.assign(text);
    Restore();
  }

  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) override {
    if (!Holds(code) && !Holds(comment)) {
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
  bool Holds(std::string_view text) const {
    return state_.masked() && text.find(state_.maskByte()) != std::string_view::npos;
  }

  // A mask byte with no byte left to stand for stays, for the guard to find.
  void Restore() {
    const std::string_view bytes = state_.maskedBytes();
    for (char& c : line_) {
      if (c == state_.maskByte() && next_ < bytes.size()) c = bytes[next_++];
    }
    if (!line_.empty() && line_.back() == (reader_.lineEnds() == LineEnds::Lf ? '\r' : '\n')) line_.push_back(' ');
    if (goesOn_ != nullptr) *goesOn_ = LineEndsInContinuation(line_, strings_);
    out_.WriteLine(line_);
  }

  LineSink& out_;
  const NestingState& state_;
  const LineReader& reader_;
  bool* goesOn_ = nullptr;
  StringRules strings_ = StringRules::Plain;
  std::size_t next_ = 0;
  Text line_;
};

}  // namespace tavlo
