#include "lsp/document_format.h"

#include <algorithm>
#include <new>

#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/output_guard.h"
#include "lsp/editor_lines.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {


// Thrown by DocumentText in the middle of the line loop and caught in FormatDocument, so no sink
// has to report the limit line by line.
struct OutputTooLarge {};

// Keeps the checked lines, line ends added, all but the markers the loop
// adds; an old marker it keeps stays.
class DocumentText : public LineSink {
 public:
  DocumentText(std::string& out, const LineReader& reader, std::size_t maxOutput)
      : out_(out), reader_(reader), maxOutput_(maxOutput) {}
  void WriteMarker() override {}
  void WriteLine(std::string_view text) override {
    out_.append(text);
    out_.append(LineEndOf(reader_.lineEnds()));
    if (out_.size() > maxOutput_) throw OutputTooLarge{};
  }
  // The byte order mark of a buffer of nothing else.
  void WriteTail(std::string_view tail) override { out_.append(tail); }

 private:
  std::string& out_;
  const LineReader& reader_;
  std::size_t maxOutput_;
};

// In front of the guard: notes where each source line's output begins and
// whether a source line holds a CR or LF of its own.
class SourceLines : public LineSink {
 public:
  SourceLines(OutputGuard& guard, const std::string& out, DocumentFormat& format)
      : guard_(guard), out_(out), format_(format) {}
  void SourceLine(std::string_view line) override {
    format_.lineOutput.push_back(out_.size());
    if (line.find_first_of("\r\n") != std::string_view::npos) format_.sourceLinesAreEditorLines = false;
    guard_.SourceLine(line);
  }
  void SourceLineDone() override { guard_.SourceLineDone(); }
  void SourceTail(std::string_view tail) override { guard_.SourceTail(tail); }
  void WriteTail(std::string_view tail) override { guard_.WriteTail(tail); }
  void WriteLine(std::string_view text) override { guard_.WriteLine(text); }
  void WriteMarker() override { guard_.WriteMarker(); }
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after, std::string_view comment) override {
    guard_.WriteLaidOut(before, code, after, comment);
  }

 private:
  OutputGuard& guard_;
  const std::string& out_;
  DocumentFormat& format_;
};

}  // namespace

DocumentFormat FormatDocument(std::string_view document, const FormatSettings& settings, std::size_t maxOutput) {
  DocumentFormat format;
  // The module ends at a Ctrl-Z; what follows it is kept as it stands, so
  // that formatting in an editor never takes away text.
  const std::size_t ctrlZ = std::min(document.find(kCtrlZ), document.size());
  const std::string_view module = document.substr(0, ctrlZ);
  format.sourceLinesAreEditorLines = true;
  NestingReport nesting;
  // A problem at `line`, or at the line being read when that is 0.
  auto failed = [&](std::size_t line, std::string message) {
    if (line == 0) line = std::max<std::size_t>(format.lineOutput.size(), 1);
    format.problems = nesting.problems();
    format.problems.push_back({line, std::move(message)});
    format.text.clear();
    format.lineOutput.clear();
    format.formatted = false;
    return std::move(format);
  };
  // UTF-16 text, whose byte order mark came as bytes or as the two
  // characters an editor shows for it when it read the file as 8-bit text,
  // would lose its NUL bytes: it is left alone.
  if (StartsWithUtf16Mark(module) || module.starts_with("\xC3\xBF\xC3\xBE") ||
      module.starts_with("\xC3\xBE\xC3\xBF")) {
    return failed(1, Utf16RefusalText("the buffer"));
  }
  try {
    BytesInput input(module);
    LineReader reader(input, nullptr);
    reader.Start();
    format.text.reserve(module.size() + module.size() / 2);
    DocumentText text(format.text, reader, maxOutput);
    OutputGuard guard(text, OutputGuard::SourceBytes::KeptByCaller);
    guard.FollowContinuations(settings.dialect);
    if (settings.style == Style::Modern) guard.KeepLinesWhole();
    guard.AllowKeywordCase(settings.dialect, settings.keywordCase);
    SourceLines lines(guard, format.text, format);
    SilentSpeaker silent;
    NoBreakTrap noBreak;
    ModulePart part;
    part.observer = &nesting;
    // The module's tail is the buffer's from its Ctrl-Z on; from the reader
    // comes only the byte order mark of a buffer that holds nothing else.
    part.writesTail = true;
    FormatLines(reader, lines, settings, silent, noBreak, part);
    if (!guard.Finish()) {
      return failed(guard.faultLine(), GuardFaultText(guard.faultLine(), "the buffer"));
    }
  } catch (const RuntimeError& error) {
    return failed(0, std::string(ErrorText(error.kind())) + ": the buffer is not re-indented");
  } catch (const std::bad_alloc&) {
    return failed(0, std::string(ErrorText(ErrorKind::OutOfStringSpace)) + ": the buffer is not re-indented");
  } catch (const OutputTooLarge&) {
    return failed(0, "the re-indented buffer would be larger than " + std::to_string(maxOutput) +
                               " bytes: it is not re-indented");
  }
  format.lineOutput.push_back(format.text.size());
  if (format.sourceLinesAreEditorLines) {
    // A buffer of nothing but a byte order mark has no source line.
    const std::size_t editorLines = module == kUtf8Mark ? 0 : EditorLines(module).size();
    format.sourceLinesAreEditorLines = editorLines + 1 == format.lineOutput.size();
  }
  format.text.append(document.substr(ctrlZ));
  format.problems = nesting.problems();
  format.formatted = true;
  return format;
}

std::vector<LineEdit> DocumentEdits(std::string_view document, const DocumentFormat& format) {
  // An unformatted result has an empty text, and comparing with it would give edits that delete
  // the buffer.
  if (!format.formatted || format.text == document) return {};
  return LineEditsBetween(EditorLines(document), EditorLines(format.text));
}

std::optional<std::vector<LineEdit>> RangeEdits(std::string_view document, const DocumentFormat& format,
                                                std::size_t firstLine, std::size_t lastLine) {
  // This must come first: an unformatted result has no offsets, and the subtraction below would
  // wrap around.
  if (!format.formatted) return std::vector<LineEdit>{};
  if (!format.sourceLinesAreEditorLines) return std::nullopt;
  const std::size_t sourceLines = format.lineOutput.size() - 1;
  // With no source lines, sourceLines - 1 would wrap, hence the 0. With one source line, the range
  // 1 to 2 gets lastLine 0 and is then turned away, as it starts past the end.
  lastLine = std::min(lastLine, sourceLines == 0 ? 0 : sourceLines - 1);
  if (firstLine >= sourceLines || firstLine > lastLine) return std::vector<LineEdit>{};
  const std::vector<std::string_view> lines = EditorLines(document);
  const std::vector<std::string_view> before(lines.begin() + static_cast<long>(firstLine),
                                             lines.begin() + static_cast<long>(lastLine) + 1);
  const std::size_t from = format.lineOutput[firstLine];
  // The end is the offset of the line after the last, which the closing offset provides even for
  // the final line. One source line can give several here: "FOR i = 1 TO 2: PRINT i" gives two.
  const std::vector<std::string_view> after =
      EditorLines(std::string_view(format.text).substr(from, format.lineOutput[lastLine + 1] - from));
  std::vector<LineEdit> edits = LineEditsBetween(before, after);
  for (LineEdit& edit : edits) {
    edit.firstLine += firstLine;
    edit.endLine += firstLine;
  }
  return edits;
}

}  // namespace tavlo
