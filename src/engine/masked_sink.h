#pragma once

#include <string_view>

#include "engine/line_loop.h"
#include "format/block_comments.h"
#include "text/text.h"

namespace tavlo {

/// Passes the lines of a FreeBASIC module on to `out` with the block
/// comment text masked in the line being cut given back (BlockComments,
/// which masked it).
class MaskedSink : public LineSink {
 public:
  MaskedSink(LineSink& out, BlockComments& comments) : out_(out), comments_(comments) {}

  void SourceLine(std::string_view line) override { out_.SourceLine(line); }
  void SourceLineDone() override { out_.SourceLineDone(); }

  // The bytes after the module's Ctrl-Z are never masked.
  void SourceTail(std::string_view tail) override { out_.SourceTail(tail); }
  void WriteTail(std::string_view tail) override { out_.WriteTail(tail); }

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
    out_.WriteLine(line_);
  }

  LineSink& out_;
  BlockComments& comments_;
  Text line_;
};

}  // namespace tavlo
