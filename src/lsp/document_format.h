#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/layout.h"
#include "lsp/line_edits.h"
#include "engine/nesting_report.h"

namespace tavlo {

/// An editor's buffer re-indented in memory.
struct DocumentFormat {
  /// False when it could not be re-indented (a run-time error, a fault the
  /// output guard found, an output too large); `text` is then empty and
  /// `problems` say why.
  bool formatted = false;
  /// The whole buffer as the filter re-indents it, without the marker
  /// lines; from a Ctrl-Z on, the buffer's bytes as they are.
  std::string text;
  /// What source line i (from 0) became: text[lineOutput[i], lineOutput[i + 1]).
  std::vector<std::size_t> lineOutput;
  /// Whether source line i is the buffer's editor line i (EditorLines),
  /// for every line before a Ctrl-Z; not so when a CR or LF stands inside
  /// a source line, as in a module of CR LF ends with a lone LF.
  bool sourceLinesAreEditorLines = false;
  /// The nesting errors, then what stopped the formatting, by source line.
  std::vector<LineProblem> problems;
};

/// Re-indents `document` with `settings`, the marker lines left out and
/// each nesting error told in `problems` instead. An output that would pass
/// `maxOutput` bytes is not made.
DocumentFormat FormatDocument(std::string_view document, const FormatSettings& settings,
                              std::size_t maxOutput = std::size_t{1} << 30);

/// The edits that turn `document` into `format.text`; none when it could
/// not be formatted or is formatted already.
std::vector<LineEdit> DocumentEdits(std::string_view document, const DocumentFormat& format);

/// The edits that give the editor lines firstLine to lastLine (from 0) of
/// `document` what the whole re-indented buffer has for them, and touch
/// no other line; lines past the end or after a Ctrl-Z are left as they
/// are. nullopt when source lines are not editor lines and so cannot be
/// told apart.
std::optional<std::vector<LineEdit>> RangeEdits(std::string_view document, const DocumentFormat& format,
                                                std::size_t firstLine, std::size_t lastLine);

}  // namespace tavlo
