#include "engine/format_module.h"

#include "engine/line_loop.h"
#include "platform/in_memory.h"

namespace tavlo {
namespace {

class StringSink : public LineSink {
 public:
  StringSink(std::string& out, const LineReader& reader) : out_(out), reader_(reader) {}
  void WriteLine(std::string_view text) override {
    out_.append(text);
    out_.append(reader_.lineEnds() == LineEnds::Lf ? "\n" : "\r\n");
  }
  void WriteTail(std::string_view tail) override { out_.append(tail); }

 private:
  std::string& out_;
  const LineReader& reader_;
};

}  // namespace

std::string FormatModuleText(std::string_view source, const FormatSettings& settings, Speaker& speaker) {
  BytesInput input(source);
  NoBreakTrap noBreak;
  LineReader reader(input, nullptr);
  reader.Start();
  std::string out;
  out.reserve(source.size() + source.size() / 2);
  StringSink sink(out, reader);
  FormatLines(reader, sink, settings, speaker, noBreak);
  return out;
}

std::string FormatModuleText(std::string_view source, const FormatSettings& settings) {
  SilentSpeaker silent;
  return FormatModuleText(source, settings, silent);
}

}  // namespace tavlo
