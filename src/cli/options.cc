#include "cli/options.h"

#include <algorithm>
#include <charconv>

#include "cli/command_line.h"
#include "format/words.h"

namespace tavlo {
namespace {

constexpr std::string_view kWordDelimiters = " ,";

Options Mistake(std::string text) {
  Options options;
  options.mode = OptionMode::Mistake;
  options.mistake = "tavlo: " + std::move(text);
  return options;
}

// Reads the value of `--dialect VALUE` or `--dialect=VALUE` into `dialect`;
// the empty text when it is right, else the mistake.
std::string ReadDialect(std::string_view value, Dialect& dialect) {
  if (value.empty()) return "option --dialect needs a value";
  const std::optional<Dialect> named = DialectNamed(value);
  if (!named) return "unknown dialect " + std::string(value) + ": say qb, qb64 or fb";
  dialect = *named;
  return "";
}

// The options of the layout's style: --style, --indent-style and
// --keyword-case take a value, --case-indent and --label-indent stand
// alone. Empty when `name` is one of them and was read into `options`;
// otherwise the mistake, or "-" for an option that is none of them.
bool IsStyleFlag(std::string_view name) { return name == "--case-indent" || name == "--label-indent"; }
bool IsStyleValueOption(std::string_view name) {
  return name == "--style" || name == "--indent-style" || name == "--keyword-case";
}
std::string ReadStyleOption(std::string_view name, std::string_view value, Options& options) {
  if (name == "--case-indent") {
    options.caseIndent = true;
  } else if (name == "--label-indent") {
    options.labelIndent = true;
  } else if (value.empty()) {
    return "option " + std::string(name) + " needs a value";
  } else if (name == "--style") {
    const std::optional<Style> style = StyleNamed(value);
    if (!style) return "unknown style " + std::string(value) + ": say classic or modern";
    options.style = *style;
  } else if (name == "--indent-style") {
    const std::optional<bool> tabs = IndentWithTabsNamed(value);
    if (!tabs) return "unknown indent style " + std::string(value) + ": say space or tab";
    options.indentWithTabs = *tabs;
  } else {
    const std::optional<KeywordCase> keywordCase = KeywordCaseNamed(value);
    if (!keywordCase) return "unknown keyword case " + std::string(value) + ": say keep, upper, lower or mixed";
    options.keywordCase = *keywordCase;
  }
  return {};
}

// The filter: "- [first-tab] [indentation]", words as on the plain command
// line, with --dialect anywhere among them; `dialect` is the one already
// named before the "-".
Options FilterOptions(const std::string& rawText, Dialect dialect, const Options& before) {
  // Of the options before the "-", only the dialect and the layout's count.
  Options options;
  options.style = before.style;
  options.indentWithTabs = before.indentWithTabs;
  options.caseIndent = before.caseIndent;
  options.labelIndent = before.labelIndent;
  options.keywordCase = before.keywordCase;
  // Its settings are words, as on the plain command line; any other option
  // there would silently read as a default, so it is named instead.
  std::string_view words = rawText;
  std::string settingWords;  // the words less the dialect's
  while (!words.empty()) {
    const std::string_view word = NextWord(words, kWordDelimiters);
    if (word == "--dialect" || word.starts_with("--dialect=")) {
      const std::string_view value =
          word == "--dialect" ? NextWord(words, kWordDelimiters) : word.substr(10);
      if (std::string mistake = ReadDialect(value, dialect); !mistake.empty()) return Mistake(mistake);
      continue;
    }
    if (const std::string_view name = word.substr(0, word.find('=')); IsStyleFlag(word) || IsStyleValueOption(name)) {
      const std::string_view value = IsStyleFlag(word)           ? std::string_view()
                                     : word.size() > name.size() ? word.substr(name.size() + 1)
                                                                 : NextWord(words, kWordDelimiters);
      if (std::string mistake = ReadStyleOption(name, value, options); !mistake.empty()) return Mistake(mistake);
      continue;
    }
    if (word.starts_with("--")) {
      return Mistake("the filter takes no option " + std::string(word) +
                     ": tavlo [--dialect D] - [first-tab] [indentation]");
    }
    settingWords.append(word).append(" ");
  }
  const Text text = upper(settingWords);
  std::string_view rest = text;
  NextWord(rest, kWordDelimiters);
  const std::string_view firstTab = NextWord(rest, kWordDelimiters);
  const std::string_view indent = NextWord(rest, kWordDelimiters);
  options.mode = OptionMode::Filter;
  options.settings.firstTab = SettingFromWord(firstTab, 5);
  options.settings.indent = SettingFromWord(indent, 3);
  options.indentGiven = !indent.empty();
  options.settings.dialect = dialect;
  ApplyStyleOptions(options, options.settings);
  return options;
}

}  // namespace

bool IsOptionForm(const std::vector<std::string>& arguments) {
  const std::string text = JoinedArguments(arguments);
  const std::string_view first = std::string_view(text).substr(0, text.find_first_of(kWordDelimiters));
  return first == "-" || first == "-h" || first.starts_with("--");
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  const std::string rawText = JoinedArguments(arguments);
  const std::string_view first = std::string_view(rawText).substr(0, rawText.find_first_of(kWordDelimiters));
  if (first == "-") {
    // The filter's output is what was asked for, so --quiet leaves it as it is.
    std::vector<std::string> words;
    for (const std::string& word : arguments) {
      if (word != "--quiet") words.push_back(word);
    }
    return FilterOptions(JoinedArguments(words), Dialect::Qb, Options{});
  }

  // The words as typed; the spaces before the first are dropped, as the
  // decision above dropped them.
  std::vector<std::string> words(arguments);
  while (!words.empty() && trimSpacesLeft(words.front()).empty()) words.erase(words.begin());
  if (!words.empty()) words.front() = std::string(trimSpacesLeft(words.front()));

  Options options;
  if (!words.empty() && words.front() == "--lsp") {
    if (words.size() > 2 || (words.size() == 2 && words[1] != "--stdio")) {
      return Mistake("--lsp takes no other option: tavlo --lsp");
    }
    options.mode = OptionMode::Lsp;
    return options;
  }
  bool haveMode = false;
  bool onlyPaths = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (onlyPaths || word.empty() || word.front() != '-') {
      options.paths.push_back(word);
      continue;
    }
    if (word == "-" && !haveMode) {
      // "--dialect fb -": the filter, with the words after it.
      std::string rest;
      for (std::size_t j = i; j < words.size(); ++j) {
        if (words[j] != "--quiet") rest.append(words[j]).append(" ");
      }
      return FilterOptions(rest, options.settings.dialect, options);
    }
    const std::string_view name = std::string_view(word).substr(0, word.find('='));
    if (word == "--") {
      onlyPaths = true;
    } else if (word == "--help" || word == "-h") {
      options.mode = OptionMode::Help;
      return options;
    } else if (word == "--version") {
      options.mode = OptionMode::Version;
      return options;
    } else if (word == "--check" || word == "--diff" || word == "--write") {
      options.mode = word == "--check" ? OptionMode::Check : word == "--diff" ? OptionMode::Diff : OptionMode::Write;
      haveMode = true;
    } else if (word == "--backup") {
      options.backup = true;
    } else if (word == "--quiet") {
      options.quiet = true;
    } else if (IsStyleFlag(word)) {
      ReadStyleOption(word, {}, options);
    } else if (IsStyleValueOption(name)) {
      std::string value;
      if (word.size() > name.size()) {
        value = word.substr(name.size() + 1);
      } else if (i + 1 < words.size() && !words[i + 1].starts_with("--")) {
        value = words[++i];
      }
      if (std::string mistake = ReadStyleOption(name, value, options); !mistake.empty()) return Mistake(mistake);
    } else if (name == "--first-tab" || name == "--indent" || name == "--dialect" || name == "--jobs") {
      std::string value;
      if (word.size() > name.size()) {
        value = word.substr(name.size() + 1);
      } else if (i + 1 < words.size() && !words[i + 1].starts_with("--")) {
        value = words[++i];
      }
      if (value.empty()) return Mistake("option " + std::string(name) + " needs a value");
      if (name == "--first-tab") {
        options.settings.firstTab = SettingFromWord(upper(value), 5);
        options.firstTabGiven = true;
      } else if (name == "--indent") {
        options.settings.indent = SettingFromWord(upper(value), 3);
        options.indentGiven = true;
      } else if (name == "--dialect") {
        Dialect dialect = Dialect::Qb;
        if (std::string mistake = ReadDialect(value, dialect); !mistake.empty()) return Mistake(mistake);
        options.dialect = dialect;
        options.settings.dialect = dialect;
      } else {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs == 0) {
          return Mistake("option --jobs needs a whole number of 1 or more, not " + value);
        }
        options.jobs = std::min<std::size_t>(jobs, 1024);
      }
    } else {
      return Mistake("unknown option " + word);
    }
  }
  if (!haveMode) return Mistake("say --check, --diff or --write, or - for the filter (tavlo --help tells more)");
  const std::string modeName = options.mode == OptionMode::Check  ? "--check"
                               : options.mode == OptionMode::Diff ? "--diff"
                                                                  : "--write";
  if (options.backup && options.mode != OptionMode::Write) return Mistake("--backup goes with --write only");
  if (options.paths.empty()) return Mistake(modeName + " needs a PATH");
  ApplyStyleOptions(options, options.settings);
  return options;
}

void ApplyStyleOptions(const Options& options, FormatSettings& settings) {
  if (options.style) settings.style = *options.style;
  if (options.indentWithTabs) settings.indentWithTabs = *options.indentWithTabs;
  if (options.caseIndent) settings.caseIndent = *options.caseIndent;
  if (options.labelIndent) settings.labelIndent = *options.labelIndent;
  if (options.keywordCase) settings.keywordCase = *options.keywordCase;
  if (options.indentGiven) settings.indent = options.settings.indent;
  if (settings.style == Style::Modern && !options.indentGiven) settings.indent = kModernIndent;
}

std::string HelpText() {
  std::string text(UsageText());
  text +=
      "\n"
      "Option forms:\n"
      "  tavlo [--dialect D] - [first-tab] [indentation]\n"
      "        Re-indents the module on standard input to standard output.\n"
      "  tavlo --check [--first-tab N] [--indent N] PATH...\n"
      "        Names each module that re-indenting would change.\n"
      "  tavlo --diff [--first-tab N] [--indent N] PATH...\n"
      "        Shows what re-indenting would change, as a unified diff.\n"
      "  tavlo --write [--first-tab N] [--indent N] [--backup] PATH...\n"
      "        Re-indents each module that would change, in place; with --backup\n"
      "        the module as it was is kept as NAME.BAK.\n"
      "  These three also take --dialect D, --jobs N (modules at once; one per\n"
      "  processor by default) and --quiet (nothing on standard output but diffs).\n"
      "  A module's .editorconfig gives indent_size, tavlo_first_tab and\n"
      "  tavlo_dialect; options typed here win.\n"
      "  Every form here takes the layout: --style classic|modern (modern keeps\n"
      "  each line whole and sets only the blanks before it), --indent-style\n"
      "  space|tab, --case-indent, --label-indent, --keyword-case\n"
      "  keep|upper|lower|mixed; in .editorconfig tavlo_style, indent_style,\n"
      "  tavlo_case_indent, tavlo_label_indent, tavlo_keyword_case and\n"
      "  trim_trailing_whitespace.\n"
      "  tavlo --lsp\n"
      "        Serves editors as a language server on standard input and output.\n"
      "  tavlo --help, tavlo -h\n"
      "        Shows this text.\n"
      "  tavlo --version\n"
      "        Shows the version.\n"
      "D is the dialect the modules are read in: qb (QuickBASIC, the default),\n"
      "qb64 (QB64, with its line continuation, $IF blocks and DECLARE LIBRARY)\n"
      "or fb (FreeBASIC, with its blocks, # directives and /' '/ comments).\n"
      "A PATH is a module or a directory, searched for files whose names end in\n"
      ".bas in any case. Exit status: 0 when nothing would change (or --write\n"
      "did its work), 1 when a module would change, 2 after an error.\n";
  return text;
}

std::string VersionText() { return std::string("tavlo ") + TAVLO_VERSION + "\n"; }

}  // namespace tavlo
