// Fuzz target: the whole-module formatter on arbitrary bytes.
//
// The first four bytes give the two settings, the rest is the module
// (fuzz/fuzz_input.h). A run-time error is a normal end of a run; a crash,
// a sanitizer report, any other exception or a hang is a fault. A module
// that formats without error is formatted once more, so the formatter's own
// output is fed back to it as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "driver/line_loop.h"
#include "driver/line_reader.h"
#include "fuzz/fuzz_input.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"

namespace {

using tavlo::FormatSettings;

// Output kept for the second run; the rest is only counted. Large settings
// and many short lines multiply a module of kilobytes into gigabytes of
// blanks, which is right but would only measure the machine's memory.
constexpr std::size_t kKeep = 4 << 20;

class BoundedSink : public tavlo::LineSink {
 public:
  explicit BoundedSink(const tavlo::LineReader& reader) : reader_(reader) {}
  void WriteLine(std::string_view text) override {
    const std::string_view end = reader_.lineEnds() == tavlo::LineEnds::Lf ? "\n" : "\r\n";
    size_ += text.size() + end.size();
    if (size_ > kKeep) return;
    out_.append(text);
    out_.append(end);
  }
  std::optional<std::string> Kept() { return size_ > kKeep ? std::nullopt : std::optional<std::string>(out_); }

 private:
  const tavlo::LineReader& reader_;
  std::size_t size_ = 0;
  std::string out_;
};

// Formats `module` as a run on files would; the text, or nullopt when it
// was too long to keep. Run-time errors are thrown.
std::optional<std::string> Format(std::string_view module, const FormatSettings& settings) {
  tavlo::BytesInput input(module);
  tavlo::NoBreakTrap noBreak;
  tavlo::SilentSpeaker speaker;
  tavlo::LineReader reader(input, nullptr);
  reader.Start();
  BoundedSink sink(reader);
  tavlo::FormatLines(reader, sink, settings, speaker, noBreak);
  return sink.Kept();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<tavlo::ModuleFuzzInput> input = tavlo::ReadModuleFuzzInput(data, size);
  if (!input) return 0;
  try {
    if (const std::optional<std::string> once = Format(input->module, input->settings)) {
      Format(*once, input->settings);
    }
  } catch (const tavlo::RuntimeError&) {
    // "Illegal function call" and the like end a run normally.
  }
  return 0;
}
