#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/layout.h"
#include "text/text.h"

namespace tavlo {

/// The arguments joined with single spaces, cut at a carriage return, with
/// leading spaces removed; no case is changed. {" prog", "8"} gives "prog 8".
std::string JoinedArguments(const std::vector<std::string>& arguments);

/// The argument text: JoinedArguments with "a"-"z" upper-cased.
/// {"prog.bas", "8"} gives "PROG.BAS 8".
Text ArgumentText(const std::vector<std::string>& arguments);

/// What the command line asks for.
struct CommandLine {
  bool showUsage = false;
  Text baseName;  ///< the module's name without its extension
  FormatSettings settings;
};

/// Takes the argument text apart at spaces and commas: the file name, whose
/// base name ends at the first full stop after its last "/", then the
/// first-tab and the indentation, each read as a number and rounded; a value
/// below 1 gives the default (5, 3). "prog.txt 2 4" gives PROG, 2 and 4; the
/// empty text asks for the usage text. Bad numbers are "Overflow" or
/// "Type mismatch".
CommandLine ParseCommandLine(std::string_view argumentText);

/// The setting a command-line word gives, or `fallback` when it is below 1.
std::int16_t SettingFromWord(std::string_view word, std::int16_t fallback);

/// The eleven lines of the usage text, each with its line end.
std::string_view UsageText();

}  // namespace tavlo
