/*
 * Formats a module held in memory with the line loop that also serves files: the text is handed
 * out as an input file, and the laid-out lines are gathered in one string. An error thrown on the
 * way reaches the caller and the partial text is lost.
 */
#include "driver/format_module.h"

#include <algorithm>
#include <cstring>

#include "driver/line_loop.h"

namespace tavlo {
namespace {

class MemoryInput : public InputFile {
 public:
  // Keeps only a view, so the bytes must outlive this object.
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  long Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view bytes_;
};

class StringSink : public LineSink {
 public:
  StringSink(std::string& out, const LineReader& reader) : out_(out), reader_(reader) {}
  void WriteLine(std::string_view text) override {
    out_.append(text);
    // Every line gets an end here, even a last one that had none in the source.
    out_.append(reader_.lineEnds() == LineEnds::Lf ? "\n" : "\r\n");
  }

 private:
  std::string& out_;
  const LineReader& reader_;
};

class NoBreak : public BreakTrap {
 public:
  void Arm() override {}
  bool Pending() const override { return false; }
};

class NoSpeaker : public Speaker {
 public:
  void Queue(int, int) override {}
  void Silence() override {}
};

}  // namespace

std::string FormatModuleText(std::string_view source, const FormatSettings& settings, Speaker& speaker) {
  MemoryInput input(source);
  NoBreak noBreak;
  LineReader reader(input, nullptr);
  reader.Start();
  std::string out;
  out.reserve(source.size() + source.size() / 2);
  StringSink sink(out, reader);
  FormatLines(reader, sink, settings, speaker, noBreak);
  return out;
}

std::string FormatModuleText(std::string_view source, const FormatSettings& settings) {
  // Only the tones are dropped; nesting markers still go into the text.
  NoSpeaker silent;
  return FormatModuleText(source, settings, silent);
}

}  // namespace tavlo
