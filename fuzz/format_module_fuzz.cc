// Fuzz target: the whole-module formatter on arbitrary bytes.
//
// The first four bytes give the two settings and the style, the rest is
// the module (fuzz/fuzz_input.h). A run-time error is a normal end of a run; a crash,
// a sanitizer report, any other exception or a hang is a fault. A module
// that formats without error is formatted once more, so the formatter's own
// output is fed back to it as well, and that second run must change
// nothing, in each dialect (whatever the module's line ends: LF, CR LF,
// lone CRs and LFs in any mix). Each module is also formatted as the
// in-place run formats it, through the writing thread with stretches of a
// size taken from the input, and in parts of a size taken from the input,
// which must give the same text or the same error, with the guard content.
// A keyword case, picked from the input with a dialect, is checked under
// the guard and run twice as well, and in parts in QuickBASIC.
// A module that begins with a UTF-16 byte order mark must be refused by the
// guarded run, and no other; one that begins with the UTF-8 mark must give
// the mark and then what the module gives without it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "parallel/format_in_parts.h"
#include "parallel/part_starts.h"
#include "engine/line_loop.h"
#include "engine/open_files.h"
#include "engine/line_reader.h"
#include "parallel/write_behind.h"
#include "engine/guarded_format.h"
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
  void WriteTail(std::string_view tail) override {
    size_ += tail.size();
    if (size_ <= kKeep) out_.append(tail);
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

// A work file in memory that keeps what a BoundedSink would keep.
class BoundedOutput : public tavlo::OutputFile {
 public:
  void Write(std::string_view bytes) override {
    size_ += bytes.size();
    if (size_ <= kKeep) out_.append(bytes);
  }
  void Sync() override {}
  void Close() override {}
  std::optional<std::string> Kept() const { return size_ > kKeep ? std::nullopt : std::optional<std::string>(out_); }

 private:
  std::size_t size_ = 0;
  std::string out_;
};

// A screen that takes everything and shows nothing.
class NoScreen : public tavlo::Console {
 public:
  void Write(std::string_view) override {}
  void WriteError(std::string_view) override {}
  void Flush() override {}
  std::string CloseOutput() override { return {}; }
  void ClearScreen() override {}
  bool StdoutIsTerminal() const override { return false; }
  bool StdinIsTerminal() const override { return false; }
  void WaitForKey() override {}
};

// The outside world of a formatting run: a screen and a speaker that take
// everything, no break, and a work file in memory.
struct World {
  World() {
    auto output = std::make_unique<BoundedOutput>();
    work = output.get();
    files.work = std::move(output);
  }
  NoScreen screen;
  tavlo::SilentSpeaker speaker;
  tavlo::NoBreakTrap noBreak;
  tavlo::OpenFiles files;
  BoundedOutput* work;
};

struct Outcome {
  std::optional<std::string> text;  // nullopt: too long to keep, or an error
  std::optional<tavlo::ErrorKind> error;
  bool sound = true;
};

// Formats `module` as the in-place run does, with a writing thread and
// stretches of `block` bytes, the guard reading the module a second time.
Outcome FormatBehind(std::string_view module, const FormatSettings& settings, std::size_t block) {
  World world;
  tavlo::BytesInput input(module, 5);
  tavlo::LineReader reader(input, nullptr);
  Outcome outcome;
  try {
    tavlo::WriteBehind behind(world.screen, world.files, world.speaker, reader.lineEnds(),
                              std::make_unique<tavlo::BytesInput>(module, 7), block);
    reader.Start();
    std::exception_ptr loopError;
    try {
      tavlo::FormatLines(reader, behind.sink(), settings, behind.speaker(), world.noBreak);
    } catch (...) {
      loopError = std::current_exception();
    }
    behind.Finish();
    if (loopError) std::rethrow_exception(loopError);
    outcome.sound = behind.guard().Finish();
    world.files.FlushWork();
    outcome.text = world.work->Kept();
  } catch (const tavlo::RuntimeError& error) {
    outcome.error = error.kind();
  }
  return outcome;
}

// Formats `module` in parts, as the in-place run formats a large module,
// with parts, workers and an output cap taken from `shape`. Nullopt when
// the module has no line end to decide how it is cut.
std::optional<Outcome> FormatParts(std::string_view module, const FormatSettings& settings, std::size_t shape) {
  const tavlo::BytesAtOffsets file(module);
  const std::optional<tavlo::LineEnds> lineEnds = tavlo::FirstLineEnds(file, module.size());
  if (!lineEnds) return std::nullopt;
  tavlo::PartsPlan plan;
  plan.partSize = 2 + shape % 300;
  plan.workers = shape / 300 % 4;  // none: in turn
  plan.inFlight = 1 + shape / 900 % 4;
  plan.outputCap = shape % 7 == 0 ? shape % 500 : std::size_t{1} << 22;
  World world;
  Outcome outcome;
  try {
    tavlo::WriteBehind behind(world.screen, world.files, world.speaker, *lineEnds, nullptr, 64);
    behind.LeaveGuardToCaller();
    std::exception_ptr loopError;
    tavlo::GuardedEnd end;
    try {
      end = tavlo::FormatInParts(file, *lineEnds, behind, settings, world.noBreak, plan);
    } catch (...) {
      loopError = std::current_exception();
    }
    behind.Finish();
    if (loopError) std::rethrow_exception(loopError);
    outcome.sound = end.faultLine == 0;
    world.files.FlushWork();
    outcome.text = world.work->Kept();
  } catch (const tavlo::RuntimeError& error) {
    outcome.error = error.kind();
  }
  return outcome;
}

// The module formatted in the loop's own thread: its text, or the error
// that ended it.
std::pair<std::optional<std::string>, std::optional<tavlo::ErrorKind>> FormatInTurn(std::string_view module,
                                                                                    const FormatSettings& settings) {
  try {
    return {Format(module, settings), std::nullopt};
  } catch (const tavlo::RuntimeError& e) {
    return {std::nullopt, e.kind()};
  }
}

// The byte order marks: `text` (or `error`) is what `module` gave. With the
// UTF-8 mark first, the text is the mark and then the text of the module
// without it, or the module as it is when nothing but a Ctrl-Z and what
// follows it comes after the mark. The mark is part of the first line's
// length, so only the module without it may pass the bound of a line.
void CheckMarks(std::string_view module, const FormatSettings& settings, const std::optional<std::string>& text,
                const std::optional<tavlo::ErrorKind>& error) {
  if (!tavlo::StartsWithUtf8Mark(module)) return;
  const std::string_view rest = module.substr(tavlo::kUtf8Mark.size());
  if (rest.empty() || rest[0] == tavlo::kCtrlZ) {
    if (error || (text && *text != module)) __builtin_trap();
    return;
  }
  // A second mark (NUL bytes dropped) is only bytes of the first line,
  // which the module without the first mark would read as its mark.
  std::string restStart;
  for (std::size_t i = 0; i < rest.size() && restStart.size() < tavlo::kUtf8Mark.size(); ++i) {
    if (rest[i] != '\0') restStart += rest[i];
  }
  if (restStart == tavlo::kUtf8Mark) return;
  const auto [plain, plainError] = FormatInTurn(rest, settings);
  if (plainError && !error) __builtin_trap();
  if (error || plainError || !text || !plain) return;
  if (*text != std::string(tavlo::kUtf8Mark) + *plain) __builtin_trap();
}

// The guarded run, as the filter and the checks make it, refuses UTF-16
// text and nothing else; refused, it gives no byte.
void CheckUtf16Refusal(std::string_view module, const FormatSettings& settings) {
  tavlo::BytesInput input(module, 1 + module.size() % 3);
  tavlo::SilentSpeaker speaker;
  tavlo::NoBreakTrap noBreak;
  std::string out;
  try {
    const tavlo::GuardedEnd end = tavlo::FormatGuarded(input, settings, speaker, noBreak, out);
    if (end.utf16 != tavlo::StartsWithUtf16Mark(module)) __builtin_trap();
    if (end.utf16 && !out.empty()) __builtin_trap();
  } catch (const tavlo::RuntimeError&) {
    if (tavlo::StartsWithUtf16Mark(module)) __builtin_trap();  // refused before any line is read
  }
}

// Formats once in the loop's own thread, once through the writing thread
// and once in parts; all must give the same text or the same error, and
// the guard must find nothing wrong.
std::optional<std::string> FormatBothWays(std::string_view module, const FormatSettings& settings,
                                          std::size_t block) {
  const auto [text, error] = FormatInTurn(module, settings);
  const Outcome behind = FormatBehind(module, settings, block);
  if (behind.error != error || !behind.sound) __builtin_trap();
  if (!error && behind.text != text) __builtin_trap();
  if (const std::optional<Outcome> parts = FormatParts(module, settings, block * 7 + module.size())) {
    if (parts->error != error || !parts->sound) __builtin_trap();
    if (!error && parts->text != text) __builtin_trap();
  }
  CheckMarks(module, settings, text, error);
  return error ? std::nullopt : text;
}

// In a dialect (the filter, --check and --diff; never in place): formats
// once in the loop's own thread and once as the filter does, under the
// guard; both must give the same text or the same error, and the guard
// must find nothing wrong.
std::optional<std::string> FormatGuardedToo(std::string_view module, const FormatSettings& settings) {
  const auto [text, error] = FormatInTurn(module, settings);
  tavlo::BytesInput input(module);
  tavlo::SilentSpeaker speaker;
  tavlo::NoBreakTrap noBreak;
  std::string out;
  std::optional<tavlo::ErrorKind> guardedError;
  try {
    const tavlo::GuardedEnd end = tavlo::FormatGuarded(input, settings, speaker, noBreak, out);
    if (end.faultLine != 0) __builtin_trap();
    // UTF-16 text is refused before it is formatted.
    if (end.utf16 != tavlo::StartsWithUtf16Mark(module) || (end.utf16 && !out.empty())) __builtin_trap();
    if (end.utf16) return std::nullopt;
  } catch (const tavlo::RuntimeError& e) {
    guardedError = e.kind();
  }
  if (guardedError != error) __builtin_trap();
  CheckMarks(module, settings, text, error);
  if (!error && text && out != *text) __builtin_trap();
  return error ? std::nullopt : text;
}

// Formats the formatter's own output `once` again: it must come back as it
// is. An error of the second run ends it normally (a line the indentation
// made too long is "Illegal function call" in it).
void FormatAgain(const std::string& once, const FormatSettings& settings) {
  std::optional<std::string> twice;
  try {
    twice = Format(once, settings);
  } catch (const tavlo::RuntimeError&) {
    return;
  }
  if (twice && *twice != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<tavlo::ModuleFuzzInput> input = tavlo::ReadModuleFuzzInput(data, size);
  if (!input) return 0;
  // Stretches from one byte up, so that every kind of hand-over is met.
  const std::size_t block = 1 + (size * 2654435761u) % 600;
  CheckUtf16Refusal(input->module, input->settings);
  if (input->settings.style == tavlo::Style::Modern) {
    // The modern style is for the option forms and the language server,
    // which format under the guard: in each dialect, and again.
    for (const tavlo::Dialect dialect : {tavlo::Dialect::Qb, tavlo::Dialect::Qb64, tavlo::Dialect::Fb}) {
      FormatSettings settings = input->settings;
      settings.dialect = dialect;
      if (const std::optional<std::string> once = FormatGuardedToo(input->module, settings)) {
        FormatAgain(*once, settings);
      }
    }
    return 0;
  }
  if (const std::optional<std::string> once = FormatBothWays(input->module, input->settings, block)) {
    FormatAgain(*once, input->settings);
  }
  // The same module in each of the other dialects.
  for (const tavlo::Dialect dialect : {tavlo::Dialect::Qb64, tavlo::Dialect::Fb}) {
    FormatSettings settings = input->settings;
    settings.dialect = dialect;
    if (const std::optional<std::string> once = FormatGuardedToo(input->module, settings)) {
      FormatAgain(*once, settings);
    }
  }
  // A keyword case and a dialect picked from the input: the guard lets the
  // keywords' letters change case and finds nothing else changed, a second
  // run changes nothing, and in QuickBASIC the parts give the same text.
  constexpr tavlo::KeywordCase kCases[] = {tavlo::KeywordCase::Upper, tavlo::KeywordCase::Lower,
                                           tavlo::KeywordCase::Mixed};
  constexpr tavlo::Dialect kDialects[] = {tavlo::Dialect::Qb, tavlo::Dialect::Qb64, tavlo::Dialect::Fb};
  FormatSettings cased = input->settings;
  cased.keywordCase = kCases[size % 3];
  cased.dialect = kDialects[size / 3 % 3];
  if (const std::optional<std::string> once = FormatGuardedToo(input->module, cased)) {
    FormatAgain(*once, cased);
    if (cased.dialect == tavlo::Dialect::Qb) {
      if (const std::optional<Outcome> parts = FormatParts(input->module, cased, block * 7 + size)) {
        if (parts->error || !parts->sound || (parts->text && *parts->text != *once)) __builtin_trap();
      }
    }
  }
  return 0;
}
