#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/output_guard.h"
#include "platform/file_system.h"
#include "platform/speaker.h"

namespace tavlo {

/// The bytes [begin, end) of a module read as a file, for a part formatted
/// in its turn. A file shorter than `end` now ends where it ends.
class RangeInput : public InputFile {
 public:
  RangeInput(const FileAtOffsets& module, std::uint64_t begin, std::uint64_t end)
      : module_(module), at_(begin), end_(end) {}
  long Read(char* buffer, std::size_t size) override;

 private:
  const FileAtOffsets& module_;
  std::uint64_t at_;
  std::uint64_t end_;
};

/// The output guard on the lines the loop writes for a part, against the
/// source lines the loop reads: each is checked while the loop still holds
/// it, most by where its pieces stand in it.
class PartGuard {
 public:
  /// Under a keyword case, letters of keywords may come out in another
  /// case (OutputGuard::AllowKeywordCase).
  void AllowKeywordCase(Dialect dialect, KeywordCase keywordCase) { guard_.AllowKeywordCase(dialect, keywordCase); }
  /// The loop read its next source line.
  void SourceLine(std::string_view line) {
    ++lines_;
    guard_.SourceLine(line);
  }
  /// The loop is done with it.
  void SourceLineDone() { guard_.SourceLineDone(); }
  /// The loop wrote `line`, built of the pieces given (see
  /// OutputGuard::CheckLaidOut).
  void Check(std::string_view line, std::size_t before, std::string_view code, std::size_t after,
             std::string_view comment) {
    guard_.CheckLaidOut(line, before, code, after, comment);
  }
  void Check(std::string_view line) { guard_.WriteLine(line); }
  /// After the part's last line: the first faulty line of the part, from 1,
  /// 0 for none.
  std::size_t FaultLine() { return guard_.Finish() ? 0 : guard_.faultLine(); }
  /// The source lines the loop read.
  std::size_t lines() const { return lines_; }

 private:
  OutputGuard guard_{OutputGuard::SourceBytes::KeptByCaller};
  std::size_t lines_ = 0;
};

/// The loop's output for a part formatted in its turn: checked, and passed
/// on to `next`.
class CheckedSink : public LineSink {
 public:
  CheckedSink(LineSink& next, PartGuard& guard) : next_(next), guard_(guard) {}
  void SourceLine(std::string_view line) override {
    guard_.SourceLine(line);
    next_.SourceLine(line);
  }
  void SourceLineDone() override {
    guard_.SourceLineDone();
    next_.SourceLineDone();
  }
  void WriteLine(std::string_view text) override {
    guard_.Check(text);
    next_.WriteLine(text);
  }
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) override {
    guard_.Check({}, before, code, after, comment);
    next_.WriteLaidOut(before, code, after, comment);
  }

 private:
  LineSink& next_;
  PartGuard& guard_;
};

/// The loop's output for a part formatted ahead of its turn, checked as it
/// comes and kept: the lines, each with the line end of `ends`, in `out`,
/// and their records and those of the tones in `words`, as
/// WriteBehind::Append takes them. Output beyond `cap` bytes throws
/// PartTooLarge.
class PartRecorder : public LineSink, public Speaker {
 public:
  /// The part's output grew past the cap: it is formatted in its turn.
  struct PartTooLarge {};

  PartRecorder(LineEnds ends, std::size_t cap, std::string& out, std::vector<std::uint16_t>& words)
      : lineEnd_(ends == LineEnds::Lf ? "\n" : "\r\n"), cap_(cap), out_(out), words_(words) {}

  void SourceLine(std::string_view line) override { guard_.SourceLine(line); }
  void SourceLineDone() override { guard_.SourceLineDone(); }
  void WriteLine(std::string_view text) override { Put(0, text, 0, {}); }
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                    std::string_view comment) override {
    Put(before, code, after, comment);
  }
  void Queue(int hertz, int ticks) override;
  void Silence() override;

  PartGuard& guard() { return guard_; }

 private:
  void Put(std::size_t before, std::string_view code, std::size_t after, std::string_view comment);

  PartGuard guard_;
  std::string_view lineEnd_;
  std::size_t cap_;
  std::string& out_;
  std::vector<std::uint16_t>& words_;
};

}  // namespace tavlo
