#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/layout.h"

namespace tavlo {

/// What the option form of the command line asks for.
enum class OptionMode { Help, Version, Filter, Check, Diff, Write, Lsp, Mistake };

/// The option form, read from the arguments as they were typed, so that
/// paths keep their case.
struct Options {
  OptionMode mode = OptionMode::Mistake;
  FormatSettings settings;
  /// Whether --first-tab and --indent were given: a project's configuration
  /// gives the others.
  bool firstTabGiven = false;
  bool indentGiven = false;
  /// --dialect as given; settings.dialect holds it too.
  std::optional<Dialect> dialect;
  /// The style settings as given (--style, --indent-style, --case-indent,
  /// --label-indent, --keyword-case); what is not given comes from the
  /// project's configuration or the default.
  std::optional<Style> style;
  std::optional<bool> indentWithTabs;
  std::optional<bool> caseIndent;
  std::optional<bool> labelIndent;
  std::optional<KeywordCase> keywordCase;
  bool backup = false;    ///< --write keeps NAME.BAK
  bool quiet = false;     ///< nothing on standard output but diffs
  std::size_t jobs = 0;   ///< modules at once; 0: one per processor
  std::vector<std::string> paths;
  /// --exclude GLOB, each as given: what a directory walk leaves out.
  std::vector<std::string> excludes;
  std::string mistake;  ///< for Mistake: one line that names what is wrong
};

/// True when the first word of the argument text (cut at spaces and commas,
/// leading spaces skipped) is "-", is "-h" or begins with "--": `- 4 2`,
/// `--check src`. No module name of the plain command line begins so.
bool IsOptionForm(const std::vector<std::string>& arguments);

/// Reads the option form. `-` is the filter, its settings the second and
/// third words as on the plain command line (`--quiet` among them is
/// allowed and changes nothing); `--check`, `--diff` and `--write` take
/// `--first-tab N`, `--indent N`, `--dialect D`, `--jobs N` (each also as
/// `--indent=N`), `--quiet`, with --write `--backup`, and one PATH or more;
/// every form takes `--dialect qb|qb64|fb` (qb when none is named), the
/// filter before or after its `-`;
/// `--` ends the options. `--help`, `-h` and `--version` stop the reading.
/// `--lsp` (with `--stdio` beside it or not, as editors add it) is the
/// language server and takes nothing else.
/// An unknown option or a missing value gives Mistake; a bad number is
/// "Overflow" or "Type mismatch", thrown.
Options ParseOptions(const std::vector<std::string>& arguments);

/// Puts into `settings` the style settings that `options` gives (and the
/// indentation, when given); the modern style, when no indentation is
/// given, indents by kModernIndent.
void ApplyStyleOptions(const Options& options, FormatSettings& settings);

/// The text of --help: the usage text, then the option forms.
std::string HelpText();

/// The text of --version: "tavlo 1.0.0" and a line end.
std::string VersionText();

}  // namespace tavlo
