#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/layout.h"

namespace tavlo {

/// What the option form of the command line asks for.
enum class OptionMode { Help, Version, Filter, Check, Diff, Write, PrintSettings, Lsp, Mistake };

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
  /// The paths to walk; for PrintSettings the one path asked about.
  std::vector<std::string> paths;
  /// --stdin-filepath PATH: the filter's module is PATH's, for its
  /// .editorconfig settings and its name in diagnostics.
  std::optional<std::string> stdinFilepath;
  /// --exclude GLOB, each as given: what a directory walk leaves out.
  std::vector<std::string> excludes;
  std::string mistake;  ///< for Mistake: one line that names what is wrong
};

/// True when the command line is read as options: its first word (cut at
/// spaces and commas, leading spaces skipped) is "-", or any of its words
/// begins with "--" or with "-" and a letter (`- 4 2`, `--check src`,
/// `prog.bas --check`, `-v`). A word such as `-3` is a number, as BASIC
/// reads it, and leaves the plain command line as it is.
bool IsOptionForm(const std::vector<std::string>& arguments);

/// Reads the option form, every option before or after the paths and `-`,
/// as `--name value` or `--name=value` (short forms `-q`, `-j N`, `-h`,
/// `-V`); `--` ends the options. `-` is the filter, its words the
/// first-tab and the indentation as on the plain command line; `--check`,
/// `--diff` and `--write` take one PATH or more, `--print-settings PATH`
/// one. Whole-number values are checked against their range. `--help` and
/// `--version` stop the reading. `--lsp` (with `--stdio` beside it or not,
/// as editors add it) is the language server and takes nothing else.
/// A mistake (an unknown option, a missing or bad value, options that do
/// not go together) gives Mistake, with one line naming it; a bad number
/// among the filter's words is "Overflow" or "Type mismatch", thrown.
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
