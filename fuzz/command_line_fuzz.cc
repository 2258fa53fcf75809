// Fuzz target: the command line. The input is cut at NUL bytes into the
// program's arguments, which are joined into the argument text and taken
// apart into the base name and the settings, and read as the option forms. A run-time error ("Overflow",
// "Type mismatch") is a normal outcome; a crash, a sanitizer report, any
// other exception, a hang, or a result that breaks the rules below is a
// fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/options.h"
#include "text/runtime_error.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\0');
    arguments.emplace_back(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  try {
    const tavlo::Text text = tavlo::ArgumentText(arguments);
    // The argument text has no leading space, no carriage return and no
    // lower-case letter.
    Require(text.empty() || text[0] != ' ');
    Require(text.find('\r') == std::string::npos);
    for (char c : text) Require(!(c >= 'a' && c <= 'z'));

    const tavlo::CommandLine commandLine = tavlo::ParseCommandLine(text);
    Require(commandLine.showUsage == text.empty());
    if (!commandLine.showUsage) {
      Require(commandLine.settings.firstTab >= 1 && commandLine.settings.indent >= 1);
      // The base name is a word of the argument text, without an extension
      // in its last path component.
      const std::string& base = commandLine.baseName;
      Require(text.find(base) != std::string::npos);
      Require(base.find_first_of(" ,") == std::string::npos);
      const std::size_t slash = base.rfind('/');
      Require(base.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos);
    }
  } catch (const tavlo::RuntimeError& error) {
    Require(error.kind() == tavlo::ErrorKind::Overflow || error.kind() == tavlo::ErrorKind::TypeMismatch);
  }
  // The same words read as options: a mistake is one named line, anything
  // else is a form with settings in range.
  try {
    (void)tavlo::IsOptionForm(arguments);
    const tavlo::Options options = tavlo::ParseOptions(arguments);
    if (options.mode == tavlo::OptionMode::Mistake) {
      Require(options.mistake.starts_with("tavlo: "));
    } else {
      Require(options.mistake.empty());
      Require(options.settings.firstTab >= 1 && options.settings.indent >= 1);
      Require(options.jobs <= 1024);
      const bool tree = options.mode == tavlo::OptionMode::Check || options.mode == tavlo::OptionMode::Diff ||
                        options.mode == tavlo::OptionMode::Write;
      Require(!tree || !options.paths.empty());
      Require(options.mode != tavlo::OptionMode::PrintSettings || options.paths.size() == 1);
    }
  } catch (const tavlo::RuntimeError& error) {
    Require(error.kind() == tavlo::ErrorKind::Overflow || error.kind() == tavlo::ErrorKind::TypeMismatch);
  }
  return 0;
}
