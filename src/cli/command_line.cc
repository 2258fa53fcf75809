/*
 * Turns the program's arguments into a CommandLine by way of one string: the words are joined and
 * upper-cased, then taken apart again at spaces and commas, so a bound between arguments counts
 * for no more than a typed space. ParseCommandLine takes the words off the front in a fixed order
 * and passes both numbers through SettingFromWord.
 */
#include "cli/command_line.h"

#include "format/words.h"
#include "text/numeric_value.h"

namespace tavlo {

std::string JoinedArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  std::string_view tail = joined;
  // Without a carriage return find gives npos, and substr then keeps the whole text.
  tail = tail.substr(0, tail.find('\r'));
  return std::string(trimSpacesLeft(tail));
}

Text ArgumentText(const std::vector<std::string>& arguments) { return upper(JoinedArguments(arguments)); }

std::int16_t SettingFromWord(std::string_view word, std::int16_t fallback) {
  std::int16_t value = toSetting(numericValue(word));
  return value < 1 ? fallback : value;
}

CommandLine ParseCommandLine(std::string_view argumentText) {
  CommandLine result;
  if (argumentText.empty()) {
    result.showUsage = true;
    return result;
  }
  constexpr std::string_view kWordDelimiters = " ,";
  std::string_view rest = argumentText;
  // Each call moves rest past the word it returns, so these three must stay in this order.
  std::string_view name = NextWord(rest, kWordDelimiters);
  std::string_view firstTab = NextWord(rest, kWordDelimiters);
  std::string_view indent = NextWord(rest, kWordDelimiters);

  // The extension is whatever follows the first full stop of the last path
  // component; "../src/prog" has none.
  std::size_t slash = name.rfind('/');
  std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
  // Searching from componentStart passes over full stops in directory names: in "../SRC/PROG.BAS"
  // the last slash is at 6, the search starts at 7 and stops at 11, which leaves "../SRC/PROG".
  std::size_t stop = name.find('.', componentStart);
  result.baseName = Text(name.substr(0, stop));
  result.settings.firstTab = SettingFromWord(firstTab, 5);
  result.settings.indent = SettingFromWord(indent, 3);
  return result;
}

std::string_view UsageText() {
  return "Usage:  TAVLO filename(.BAS) [first-tab] [indentation]\n"
         "\n"
         "where   filename is the name of the module to scan.  This file must have\n"
         "        the extension .BAS and must be saved in TEXT format.\n"
         "\n"
         "        first-tab is the column that the first statements will line up\n"
         "        in.  Default is 8.  Labels and lone comments will always appear\n"
         "        in column 1, regardless of this setting.\n"
         "\n"
         "        indentation is the amount that each successive structure will be\n"
         "        indented from first-tab.  Default is 3.\n";
}

}  // namespace tavlo
