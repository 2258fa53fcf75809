/*
 * Turns the words of a command line into Options, or into Options whose mode is Mistake and which
 * hold the text to say. IsOptionForm tells whether the words use options at all; ParseOptions then
 * goes through them once, finds the row of each option in kOptionRows and lets the row's `take`
 * change the one Reading they share. What depends on the whole line, such as an option that does
 * not go with the mode, is checked after the last word. For the filter and the tree forms,
 * ApplyStyleOptions finally lays the typed style options over the settings.
 */
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "cli/command_line.h"
#include "format/words.h"

namespace tavlo {
namespace {

constexpr std::string_view kWordDelimiters = " ,";

// The widest first-tab or indentation: a setting is a 16-bit number.
constexpr long kMaxSetting = 32767;
// The most modules re-indented at once.
constexpr long kMaxJobs = 1024;

// The options being read and what the reading has seen so far.
struct Reading {
  Options options;
  // Kept apart from options.mode so that the end of the reading can tell whether a mode was named
  // at all.
  std::optional<OptionMode> mode;  // --check, --diff, --write or --print-settings
  bool filter = false;             // a "-" among the words
  std::vector<std::string> filterWords;  // the filter's first-tab and indentation
  bool stop = false;                     // --help or --version: nothing more is read
  // The views point to string literals in the option rows, so they outlive the reading; the first
  // one is named in the mistake.
  std::vector<std::string_view> treeOnly;  // options given that only the tree forms take
};

// The value of a whole-number option, checked against its range; the empty
// text when it is right, else the mistake.
std::string ReadWhole(std::string_view option, std::string_view value, long low, long high, long& into) {
  long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The number must reach the end of the value, so "4x" is refused, and one too large for a long
  // gives an error instead of wrapping. The test for an empty value comes first because front()
  // may not be called on one. On a mistake `into` is left as it was.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < low ||
      number > high || !std::isdigit(static_cast<unsigned char>(value.front()))) {
    return "option " + std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not " + std::string(value);
  }
  into = number;
  return "";
}

// The value of an option that takes one of a few words, in any case.
template <typename T, std::size_t N>
std::string ReadChoice(std::string_view option, std::string_view value,
                       const std::pair<std::string_view, T> (&choices)[N], std::optional<T>& into) {
  std::string named;
  for (std::size_t i = 0; i < N; ++i) {
    // Builds the list for the mistake while searching, as in "keep, upper, lower or mixed"; a
    // match returns before it is used.
    if (i > 0) named += i + 1 == N ? " or " : ", ";
    named += choices[i].first;
    // Only the typed letters are lowered, so the words of a choices table must be in lower case or
    // they would never match.
    if (value.size() == choices[i].first.size() &&
        std::equal(value.begin(), value.end(), choices[i].first.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
      into = choices[i].second;
      return "";
    }
  }
  return "option " + std::string(option) + " takes " + named + ", not " + std::string(value);
}

constexpr std::pair<std::string_view, Style> kStyles[] = {{"classic", Style::Classic}, {"modern", Style::Modern}};
constexpr std::pair<std::string_view, bool> kIndentStyles[] = {{"space", false}, {"tab", true}};
constexpr std::pair<std::string_view, KeywordCase> kKeywordCases[] = {
    {"keep", KeywordCase::Keep}, {"upper", KeywordCase::Upper}, {"lower", KeywordCase::Lower},
    {"mixed", KeywordCase::Mixed}};

// One option: its long name, its short letter (0: none), whether it takes a
// value, and what it does to the reading; `take` gives the empty text, or
// the mistake.
struct OptionRow {
  // A plain function pointer, so the lambdas of the table may capture nothing; all they change,
  // they reach through `reading`.
  std::string_view name;
  char letter;
  bool takesValue;
  std::string (*take)(Reading& reading, std::string_view name, std::string_view value);
};

std::string_view ModeName(OptionMode mode);

// --check, --diff and --write: the last one named counts; --print-settings
// goes with none of them.
std::string SetMode(Reading& reading, OptionMode mode) {
  // "--check --write" ends as --write, but --print-settings beside any of the three is a mistake
  // in either order. The same mode twice passes here.
  if (reading.mode && *reading.mode != mode &&
      (mode == OptionMode::PrintSettings || *reading.mode == OptionMode::PrintSettings)) {
    return std::string(ModeName(*reading.mode)) + " goes with no " + std::string(ModeName(mode));
  }
  reading.mode = mode;
  return "";
}

// Names are matched whole, so "--ind" is unknown. A row that takes a value is never given an empty
// one, since ParseOptions refuses that before calling `take`. A new option needs a row here and
// its lines in HelpText.
constexpr OptionRow kOptionRows[] = {
    {"--help", 'h', false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.mode = OptionMode::Help;
       r.stop = true;
       return std::string();
     }},
    {"--version", 'V', false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.mode = OptionMode::Version;
       r.stop = true;
       return std::string();
     }},
    {"--check", 0, false, [](Reading& r, std::string_view, std::string_view) { return SetMode(r, OptionMode::Check); }},
    {"--diff", 0, false, [](Reading& r, std::string_view, std::string_view) { return SetMode(r, OptionMode::Diff); }},
    {"--write", 0, false, [](Reading& r, std::string_view, std::string_view) { return SetMode(r, OptionMode::Write); }},
    {"--print-settings", 0, true,
     [](Reading& r, std::string_view, std::string_view value) {
       // Put first even when other paths came before it: "a --print-settings b" gives b, then a,
       // and the mistake names a as the one too many.
       r.options.paths.insert(r.options.paths.begin(), std::string(value));
       return SetMode(r, OptionMode::PrintSettings);
     }},
    {"--stdin-filepath", 0, true,
     [](Reading& r, std::string_view, std::string_view value) {
       r.options.stdinFilepath = std::string(value);
       return std::string();
     }},
    {"--first-tab", 0, true,
     [](Reading& r, std::string_view name, std::string_view value) {
       long number = 0;
       std::string mistake = ReadWhole(name, value, 1, kMaxSetting, number);
       // After a mistake this stores 0, which does no harm because ParseOptions then returns fresh
       // Options. A value in range fits, as kMaxSetting is the largest 16-bit signed number.
       r.options.settings.firstTab = static_cast<std::int16_t>(number);
       r.options.firstTabGiven = true;
       return mistake;
     }},
    {"--indent", 0, true,
     [](Reading& r, std::string_view name, std::string_view value) {
       long number = 0;
       std::string mistake = ReadWhole(name, value, 1, kMaxSetting, number);
       r.options.settings.indent = static_cast<std::int16_t>(number);
       r.options.indentGiven = true;
       return mistake;
     }},
    {"--dialect", 0, true,
     [](Reading& r, std::string_view, std::string_view value) {
       const std::optional<Dialect> named = DialectNamed(value);
       if (!named) return "unknown dialect " + std::string(value) + ": say qb, qb64 or fb";
       r.options.dialect = *named;
       r.options.settings.dialect = *named;
       return std::string();
     }},
    {"--jobs", 'j', true,
     [](Reading& r, std::string_view name, std::string_view value) {
       long number = 0;
       std::string mistake = ReadWhole(name, value, 1, kMaxJobs, number);
       r.options.jobs = static_cast<std::size_t>(number);
       // Noted so that the filter and --print-settings can refuse the option once the whole line
       // is known, wherever it stood.
       r.treeOnly.push_back("--jobs");
       return mistake;
     }},
    {"--quiet", 'q', false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.quiet = true;
       return std::string();
     }},
    {"--backup", 0, false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.backup = true;
       return std::string();
     }},
    {"--exclude", 0, true,
     [](Reading& r, std::string_view, std::string_view value) {
       r.options.excludes.emplace_back(value);
       r.treeOnly.push_back("--exclude");
       return std::string();
     }},
    {"--style", 0, true,
     [](Reading& r, std::string_view name, std::string_view value) {
       return ReadChoice(name, value, kStyles, r.options.style);
     }},
    {"--indent-style", 0, true,
     [](Reading& r, std::string_view name, std::string_view value) {
       return ReadChoice(name, value, kIndentStyles, r.options.indentWithTabs);
     }},
    {"--case-indent", 0, false,
     [](Reading& r, std::string_view, std::string_view) {
       // With neither this nor --no-case-indent the field stays unset and the settings keep their
       // own value; of several, the last typed counts.
       r.options.caseIndent = true;
       return std::string();
     }},
    {"--no-case-indent", 0, false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.caseIndent = false;
       return std::string();
     }},
    {"--label-indent", 0, false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.labelIndent = true;
       return std::string();
     }},
    {"--no-label-indent", 0, false,
     [](Reading& r, std::string_view, std::string_view) {
       r.options.labelIndent = false;
       return std::string();
     }},
    {"--keyword-case", 0, true,
     [](Reading& r, std::string_view name, std::string_view value) {
       return ReadChoice(name, value, kKeywordCases, r.options.keywordCase);
     }},
};

// Starts from fresh Options, so nothing read before the mistake reaches the caller.
Options Mistake(std::string text) {
  Options options;
  options.mode = OptionMode::Mistake;
  options.mistake = "tavlo: " + std::move(text);
  return options;
}

Options UnknownOption(std::string_view word) {
  return Mistake("unknown option " + std::string(word) + "; see tavlo --help");
}

// The row of the option that `word` names ("--indent", "--indent=2", "-j",
// "-j4", "-q"), with the value that stands in the word itself, if any.
const OptionRow* RowOf(std::string_view word, std::optional<std::string_view>& inWord) {
  // Cleared first, because the caller tells "no value in the word" (take the next one) from "an
  // empty value in the word" ("--indent=", a mistake) by whether this is set.
  inWord.reset();
  if (word.starts_with("--")) {
    const std::size_t equals = word.find('=');
    // Without an "=" the count is npos, and the name is the whole word.
    const std::string_view name = word.substr(0, equals);
    for (const OptionRow& row : kOptionRows) {
      if (row.name != name) continue;
      if (equals != std::string_view::npos) {
        if (!row.takesValue) return nullptr;  // "--check=yes"
        inWord = word.substr(equals + 1);
      }
      return &row;
    }
    return nullptr;
  }
  if (word.size() < 2 || word[0] != '-') return nullptr;
  for (const OptionRow& row : kOptionRows) {
    if (row.letter == 0 || row.letter != word[1]) continue;
    if (word.size() == 2) return &row;
    if (!row.takesValue) return nullptr;  // "-qx"
    // "-j4" and "-j=4" both give "4". Letters cannot be run together: in "-jq" the q would be the
    // value of -j.
    inWord = word.substr(word[2] == '=' ? 3 : 2);
    return &row;
  }
  return nullptr;
}

// True when `word`, cut at spaces and commas, begins with the word "-" and
// holds more: "-,4,2" or "- 4" typed as one argument, which the filter reads
// as its words, as the plain command line would.
bool IsFilterWithWords(std::string_view word) {
  return word.size() > 1 && word[0] == '-' && kWordDelimiters.find(word[1]) != std::string_view::npos;
}

// The filter's first-tab and indentation, read as the plain command line
// reads its second and third words; an option typed wins over them.
void ReadFilterWords(Reading& reading) {
  std::string joined;
  for (const std::string& word : reading.filterWords) joined.append(word).append(" ");
  // The views cut below point into this text, so it must live as long as they do. Joining first
  // lets "- 4 2" and "- 4,2" read alike; words after the second are not looked at.
  const Text text = upper(joined);
  std::string_view rest = text;
  const std::string_view firstTab = NextWord(rest, kWordDelimiters);
  const std::string_view indent = NextWord(rest, kWordDelimiters);
  Options& options = reading.options;
  // The words keep their places even when an option wins: "--first-tab 7 - 4 2" gives the
  // first-tab 7 and the indentation 2, and the 4 is passed over. A word that is there counts as
  // given, which keeps ApplyStyleOptions from replacing the indentation.
  if (!options.firstTabGiven) {
    options.settings.firstTab = SettingFromWord(firstTab, 5);
    options.firstTabGiven = !firstTab.empty();
  }
  if (!options.indentGiven) {
    options.settings.indent = SettingFromWord(indent, 3);
    options.indentGiven = !indent.empty();
  }
}

std::string_view ModeName(OptionMode mode) {
  switch (mode) {
    case OptionMode::Check:
      return "--check";
    case OptionMode::Diff:
      return "--diff";
    case OptionMode::Write:
      return "--write";
    case OptionMode::PrintSettings:
      return "--print-settings";
    default:
      return "-";
  }
}

}  // namespace

// Cuts the joined arguments at blanks and commas and stops at the first word that looks like an
// option, wherever it stands. A lone "-" counts only as the first word, and "-4" does not count,
// since a letter must follow the dash.
bool IsOptionForm(const std::vector<std::string>& arguments) {
  const std::string text = JoinedArguments(arguments);
  std::string_view rest = text;
  bool firstWord = true;
  while (!rest.empty()) {
    const std::string_view word = NextWord(rest, kWordDelimiters);
    if (firstWord && (word == "-" || word == "-h")) return true;
    firstWord = false;
    if (word.starts_with("--")) return true;
    if (word.size() >= 2 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]))) return true;
  }
  return false;
}

// Reads the words from left to right and returns at the first mistake. Options and paths may be
// mixed; "--" makes all that follows plain words, and a "-" sends the plain words before and after
// it to the filter instead of the paths.
Options ParseOptions(const std::vector<std::string>& arguments) {
  // The words as typed; the spaces before the first are dropped, as the
  // plain command line drops them.
  std::vector<std::string> words(arguments);
  while (!words.empty() && trimSpacesLeft(words.front()).empty()) words.erase(words.begin());
  if (!words.empty()) words.front() = std::string(trimSpacesLeft(words.front()));

  // The language server takes its streams and nothing else.
  const auto optionsEnd = std::find(words.begin(), words.end(), "--");
  // Searched only up to "--", after which "--lsp" is a path. Once it is found, each word of the
  // line must be --lsp or --stdio, so a path or the "--" itself is a mistake too.
  if (std::find(words.begin(), optionsEnd, "--lsp") != optionsEnd) {
    for (const std::string& word : words) {
      if (word != "--lsp" && word != "--stdio") return Mistake("--lsp takes no other option: tavlo --lsp");
    }
    Options options;
    options.mode = OptionMode::Lsp;
    return options;
  }

  Reading reading;
  Options& options = reading.options;
  bool onlyPaths = false;
  // --help and --version end the reading at once, so wrong words after them go unseen, while a
  // mistake before them is still reported.
  for (std::size_t i = 0; i < words.size() && !reading.stop; ++i) {
    const std::string& word = words[i];
    // The test for an empty word must come before front(). An empty word is kept as a plain word.
    if (onlyPaths || word.empty() || word.front() != '-') {
      (reading.filter ? reading.filterWords : options.paths).push_back(word);
      continue;
    }
    if (word == "--") {
      onlyPaths = true;
      continue;
    }
    if (word == "-" || IsFilterWithWords(word)) {
      if (reading.filter) return Mistake("- reads standard input once: give it once");
      reading.filter = true;
      // Words before the "-" that are no options are its words too.
      reading.filterWords = std::move(options.paths);
      // A vector that was moved from may hold anything, so it is emptied here; left-over paths
      // would otherwise stay in the options of the filter.
      options.paths.clear();
      std::string_view rest = std::string_view(word).substr(1);
      while (!rest.empty()) {
        const std::string_view piece = NextWord(rest, kWordDelimiters);
        if (piece.empty()) continue;
        // "-,--dialect=fb,4": an option among the words is read as one.
        std::optional<std::string_view> inWord;
        const OptionRow* row = piece.front() == '-' ? RowOf(piece, inWord) : nullptr;
        // A dash before a digit, a full stop or "&" begins a number, so "-1" goes to the filter's
        // words, as does a lone "-"; any other piece with a dash must be an option.
        if (piece.front() == '-' && piece.size() >= 2 && !std::isdigit(static_cast<unsigned char>(piece[1])) &&
            piece[1] != '.' && piece[1] != '&') {
          if (row == nullptr) return UnknownOption(piece);
          // The value must stand in the same argument: "-,--indent,2" takes the 2, but
          // "-,--indent" followed by a separate word 2 is a mistake.
          if (row->takesValue && !inWord) inWord = NextWord(rest, kWordDelimiters);
          if (row->takesValue && inWord->empty()) return Mistake("option " + std::string(row->name) + " needs a value");
          if (std::string mistake = row->take(reading, row->name, inWord.value_or("")); !mistake.empty()) {
            return Mistake(mistake);
          }
          continue;
        }
        reading.filterWords.emplace_back(piece);
      }
      continue;
    }
    // A number such as "-1" among the filter's words is a word of its own.
    if (reading.filter && word.size() >= 2 &&
        (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.' || word[1] == '&')) {
      reading.filterWords.push_back(word);
      continue;
    }
    std::optional<std::string_view> inWord;
    const OptionRow* row = RowOf(word, inWord);
    if (row == nullptr) return UnknownOption(word);
    std::string_view value;
    if (row->takesValue) {
      if (inWord) {
        // The following word is used up as the value unless it begins with "--", so "--indent
        // --check" lacks a value rather than swallowing --check. A value that does begin so can be
        // given as "--exclude=--old". A single dash is no bar: "--jobs -q" hands "-q" to
        // ReadWhole, which refuses it.
        value = *inWord;
      } else if (i + 1 < words.size() && !words[i + 1].starts_with("--")) {
        value = words[++i];
      }
      if (value.empty()) return Mistake("option " + std::string(row->name) + " needs a value");
    }
    if (std::string mistake = row->take(reading, row->name, value); !mistake.empty()) return Mistake(mistake);
  }
  // Stands before the checks of the mode, so that "--write --help" shows the help though no path
  // was given.
  if (reading.stop) return options;

  if (reading.filter) {
    if (reading.mode) {
      return Mistake("- reads standard input and goes with no " + std::string(ModeName(*reading.mode)));
    }
    if (options.backup) return Mistake("--backup goes with --write only");
    if (!reading.treeOnly.empty()) {
      return Mistake(std::string(reading.treeOnly.front()) + " goes with --check, --diff and --write only");
    }
    // Must come before ApplyStyleOptions, which looks at indentGiven: in "--style modern - 4 2"
    // the 2 would otherwise give way to kModernIndent.
    ReadFilterWords(reading);
    options.mode = OptionMode::Filter;
    ApplyStyleOptions(options, options.settings);
    return options;
  }
  if (!reading.mode) return Mistake("say --check, --diff or --write, or - for the filter (tavlo --help tells more)");
  options.mode = *reading.mode;
  const std::string modeName(ModeName(options.mode));
  if (options.stdinFilepath) return Mistake("--stdin-filepath goes with the filter (-) only");
  if (options.backup && options.mode != OptionMode::Write) return Mistake("--backup goes with --write only");
  // Returns before ApplyStyleOptions, so the typed style options stay in their own fields and are
  // not yet laid over the settings. There is a path without a check, since the option puts its
  // value among them.
  if (options.mode == OptionMode::PrintSettings) {
    if (options.paths.size() > 1) return Mistake("--print-settings takes one PATH, not also " + options.paths[1]);
    if (!reading.treeOnly.empty()) {
      return Mistake(std::string(reading.treeOnly.front()) + " goes with --check, --diff and --write only");
    }
    return options;
  }
  if (options.paths.empty()) return Mistake(modeName + " needs a PATH");
  ApplyStyleOptions(options, options.settings);
  return options;
}

// Changes only what was typed and leaves the rest of `settings` as it was; the first-tab and the
// dialect are not touched. ParseOptions passes the options' own settings, in which case the
// indentation is merely copied onto itself.
void ApplyStyleOptions(const Options& options, FormatSettings& settings) {
  if (options.style) settings.style = *options.style;
  if (options.indentWithTabs) settings.indentWithTabs = *options.indentWithTabs;
  if (options.caseIndent) settings.caseIndent = *options.caseIndent;
  if (options.labelIndent) settings.labelIndent = *options.labelIndent;
  if (options.keywordCase) settings.keywordCase = *options.keywordCase;
  if (options.indentGiven) settings.indent = options.settings.indent;
  // Comes last because it asks for the style that resulted, typed or already in `settings`. Modern
  // then sets the indentation to kModernIndent, even over another value held there, unless one was
  // typed.
  if (settings.style == Style::Modern && !options.indentGiven) settings.indent = kModernIndent;
}

// Adds the option forms to the usage text of the plain command line. The text is written by hand:
// the ranges 1 to 32767 and 1 to 1024 repeat kMaxSetting and kMaxJobs, and must be changed along
// with them.
std::string HelpText() {
  std::string text(UsageText());
  text +=
      "\n"
      "Option forms (options may stand anywhere, each with its value after a blank\n"
      "or an =; -- ends them):\n"
      "  tavlo [OPTION...] - [first-tab] [indentation]\n"
      "        Re-indents the module on standard input to standard output.\n"
      "  tavlo --check [OPTION...] PATH...\n"
      "        Names each module that re-indenting would change or whose nesting\n"
      "        is wrong.\n"
      "  tavlo --diff [OPTION...] PATH...\n"
      "        Shows what re-indenting would change, as a unified diff.\n"
      "  tavlo --write [OPTION...] [--backup] PATH...\n"
      "        Re-indents each module that would change, in place; with --backup\n"
      "        the module as it was is kept as NAME.BAK.\n"
      "  tavlo --print-settings PATH [OPTION...]\n"
      "        Shows each setting PATH would be re-indented with, and where it\n"
      "        comes from.\n"
      "  tavlo --lsp\n"
      "        Serves editors as a language server on standard input and output.\n"
      "  tavlo --help, tavlo -h\n"
      "        Shows this text.\n"
      "  tavlo --version, tavlo -V\n"
      "        Shows the version.\n"
      "Options:\n"
      "  --first-tab N          the first-tab, 1 to 32767\n"
      "  --indent N             the indentation, 1 to 32767\n"
      "  --dialect D            qb, qb64 or fb\n"
      "  --style S              classic or modern\n"
      "  --indent-style S       space or tab\n"
      "  --case-indent          indent CASE lines (--no-case-indent: do not)\n"
      "  --label-indent         indent labels (--no-label-indent: do not)\n"
      "  --keyword-case C       keep, upper, lower or mixed\n"
      "  --stdin-filepath PATH  the filter's module is PATH's: its .editorconfig\n"
      "                         settings, and PATH in diagnostics\n"
      "  --exclude GLOB         leave out of a directory walk what GLOB matches\n"
      "                         below the walked directory (repeatable)\n"
      "  -j N, --jobs N         modules at once, 1 to 1024; one per processor\n"
      "  -q, --quiet            nothing on standard output but diffs\n"
      "A module's .editorconfig gives indent_size, tavlo_first_tab and\n"
      "tavlo_dialect and the style settings; options typed here win.\n"
      "D is the dialect the modules are read in: qb (QuickBASIC, the default),\n"
      "qb64 (QB64, with its line continuation, $IF blocks and DECLARE LIBRARY)\n"
      "or fb (FreeBASIC, with its blocks, # directives and /' '/ comments).\n"
      "A PATH is a module or a directory, searched for files whose names end in\n"
      ".bas, .bi or .bm in any case, less hidden names, what git ignores and what\n"
      "--exclude GLOB (again for each pattern) matches.\n"
      "Exit status: 0 when nothing would change (or --write did its work), 1 when\n"
      "a module would change or --check found a nesting error, 2 after an error.\n";
  return text;
}

std::string VersionText() { return std::string("tavlo ") + TAVLO_VERSION + "\n"; }

}  // namespace tavlo
