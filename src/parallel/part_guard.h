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
#include "platform/in_memory.h"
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

/// The output guard on the lines the loop writes for a part, against a
/// second reading of the part: each source line the loop reads is matched
/// with the next line of the second reading, as the writing thread does
/// with its own reading of the module. A second reading that fails or runs
/// short is a fault.
class SecondReadingGuard {
 public:
  SecondReadingGuard(InputFile& again, LineEnds ends);

  /// The loop read its next source line.
  void NextSourceLine();
  /// The loop wrote `line` for it.
  void Check(std::string_view line) { guard_.WriteLine(line); }
  /// After the part's last line: the first faulty line of the part, from 1,
  /// 0 for none. Lines of the second reading left over are a fault too.
  std::size_t FaultLine();
  /// The source lines the loop read.
  std::size_t lines() const { return lines_; }

 private:
  // Takes what the guard passes on and keeps none of it.
  class NoOutput : public LineSink {
   public:
    void WriteLine(std::string_view) override {}
    void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override {}
  };

  LineReader reader_;
  NoOutput none_;
  OutputGuard guard_{none_, OutputGuard::SourceBytes::KeptByCaller};
  std::size_t lines_ = 0;
};

/// The loop's output for a part formatted in its turn: checked, and passed
/// on to `next`.
class CheckedSink : public LineSink {
 public:
  CheckedSink(LineSink& next, SecondReadingGuard& guard) : next_(next), guard_(guard) {}
  void SourceLine(std::string_view line) override {
    guard_.NextSourceLine();
    next_.SourceLine(line);
  }
  void WriteLine(std::string_view text) override {
    guard_.Check(text);
    next_.WriteLine(text);
  }

 private:
  LineSink& next_;
  SecondReadingGuard& guard_;
};

/// The loop's output for a part formatted ahead of its turn, checked as it
/// comes against `again` (the part read a second time) and kept: the lines,
/// each with the line end of `ends`, in `out`, and their records and those
/// of the tones in `words`, as WriteBehind::Append takes them. Output
/// beyond `cap` bytes throws PartTooLarge.
class PartRecorder : public LineSink, public Speaker {
 public:
  /// The part's output grew past the cap: it is formatted in its turn.
  struct PartTooLarge {};

  PartRecorder(std::string_view again, LineEnds ends, std::size_t cap, std::string& out,
               std::vector<std::uint16_t>& words)
      : again_(again), guard_(again_, ends), lineEnd_(ends == LineEnds::Lf ? "\n" : "\r\n"), cap_(cap), out_(out),
        words_(words) {}

  void SourceLine(std::string_view) override { guard_.NextSourceLine(); }
  void WriteLine(std::string_view text) override { Put(0, text, 0, {}); }
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                    std::string_view comment) override {
    Put(before, code, after, comment);
  }
  void Queue(int hertz, int ticks) override;
  void Silence() override;

  SecondReadingGuard& guard() { return guard_; }

 private:
  void Put(std::size_t before, std::string_view code, std::size_t after, std::string_view comment);

  BytesInput again_;
  SecondReadingGuard guard_;
  std::string_view lineEnd_;
  std::size_t cap_;
  std::string& out_;
  std::vector<std::uint16_t>& words_;
};

}  // namespace tavlo
