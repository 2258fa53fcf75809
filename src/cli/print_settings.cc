/*
 * Prints the settings that apply to one path, each with its value and where it came from. The
 * configuration is looked up first, then SettingsFor combines it with the typed options, and what
 * cannot be used goes to standard error. The report lines are gathered in one string and written
 * at the end. Some settings show the combined value, while the style settings show the
 * configuration's own text.
 */
#include "cli/print_settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "cli/module_settings.h"

namespace tavlo {
namespace {

constexpr std::string_view kCommandLine = "command line";
constexpr std::string_view kDefault = "default";

// The settings of the configuration found, with the origin of each.
class Origins {
 public:
  // `found` is kept by reference and must outlive this object. `lines` runs parallel to
  // `found.values`: the same index means the same setting.
  Origins(const ConfigFound& found, std::vector<std::string> lines) : found_(found), lines_(std::move(lines)) {}

  // The FILE:LINE that set the value `text` points at (one of the found
  // values), or "the .editorconfig" when its line is not known.
  std::string Of(const std::string* text) const {
    for (std::size_t i = 0; i < found_.values.size(); ++i) {
      // Compares addresses, not text: two settings may both be written "4", and only the address
      // tells whose line is wanted. A pointer to a copy would match nothing.
      if (&found_.values[i].second != text) continue;
      if (i < lines_.size() && !lines_[i].empty()) return lines_[i];
      break;
    }
    return ".editorconfig";
  }

 private:
  const ConfigFound& found_;
  std::vector<std::string> lines_;
};

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string_view Truth(bool value) { return value ? "true" : "false"; }

// True when the configuration's value for `name` was named as one that
// cannot be used.
bool Unused(const ModuleSettings& settings, std::string_view name) {
  // Relies on each problem text starting with "name = ". The " = " keeps a name from matching a
  // longer one that merely begins with it.
  const std::string prefix = std::string(name) + " = ";
  for (const std::string& problem : settings.unused) {
    if (problem.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

int PrintSettings(const Options& options, Platform& platform) {
  // Needs at least one path; any further ones are not looked at.
  const std::string& path = options.paths.front();
  ConfigFound found;
  std::vector<std::string> lines;
  // Without a configuration source `found` stays empty, which leaves the command line and the
  // defaults.
  if (platform.config != nullptr) {
    found = platform.config->For(path);
    lines = platform.config->OriginsOf(path, found);
  }
  Console& console = platform.console;
  if (!found.broken.empty()) console.WriteError("tavlo: " + found.broken + "; it is not used\n");
  const ModuleSettings settings = SettingsFor(options, found, path);
  for (const std::string& problem : settings.unused) console.WriteError("tavlo: " + problem + "; it is not used\n");
  const SettingTexts texts = SettingTextsOf(found.values);
  // The pointers in `texts` are looked up by address in `found.values`, so `found` must stay
  // unchanged from here on.
  const Origins origins(found, std::move(lines));
  const FormatSettings defaults;

  std::string out;
  auto line = [&](std::string_view name, std::string_view value, std::string_view origin) {
    out.append(name).append(" = ").append(value).append(" (").append(origin).append(")\n");
  };
  // A setting the module's reading gives: typed, else from the configuration
  // when it could be used there, else the default.
  auto read = [&](std::string_view name, bool typed, const std::string* text, const std::string& value) {
    // Only the origin is chosen here; the value is already settled. An indent_size listed as
    // unused is therefore reported as "default", not with its file and line.
    const std::string origin = typed                                        ? std::string(kCommandLine)
                               : text != nullptr && !Unused(settings, name) ? origins.Of(text)
                                                                            : std::string(kDefault);
    line(name, value, origin);
  };
  read("tavlo_dialect", options.dialect.has_value(), texts.dialect,
       std::string(DialectName(settings.format.dialect)));
  read("tavlo_first_tab", options.firstTabGiven, texts.firstTab, std::to_string(settings.format.firstTab));
  read("indent_size", options.indentGiven, texts.indent, std::to_string(settings.format.indent));

  // A style setting: typed, else as its .editorconfig writes it, else the
  // default.
  auto styled = [&](std::string_view name, std::optional<std::string_view> typed, const std::string* text,
                    std::string_view fallback) {
    if (typed) {
      line(name, *typed, kCommandLine);
    } else if (text != nullptr) {
      // The configuration's text is shown in lower case, so `TRUE` prints as `true`.
      line(name, Lower(*text), origins.Of(text));
    } else {
      line(name, fallback, kDefault);
    }
  };
  auto typedOf = [](const auto& given, auto name) -> std::optional<std::string_view> {
    // Tests whether an option was given, not what it holds: a typed `false` for indentWithTabs
    // still yields "space" from the command line.
    if (!given) return std::nullopt;
    return name(*given);
  };
  styled("tavlo_style", typedOf(options.style, StyleName), texts.style, StyleName(defaults.style));
  styled("indent_style", typedOf(options.indentWithTabs, [](bool tabs) { return tabs ? "tab" : "space"; }),
         texts.indentStyle, defaults.indentWithTabs ? "tab" : "space");
  styled("tavlo_case_indent", typedOf(options.caseIndent, Truth), texts.caseIndent, Truth(defaults.caseIndent));
  styled("tavlo_label_indent", typedOf(options.labelIndent, Truth), texts.labelIndent, Truth(defaults.labelIndent));
  styled("tavlo_keyword_case", typedOf(options.keywordCase, KeywordCaseName), texts.keywordCase,
         KeywordCaseName(defaults.keywordCase));
  // No typed value is passed for this one, so its origin is the configuration or the default.
  styled("trim_trailing_whitespace", std::nullopt, texts.trimTrailing, Truth(defaults.trimTrailingBlanks));
  console.Write(out);
  // Configuration problems do not change the status; they are only named on standard error.
  return kStatusOk;
}

}  // namespace tavlo
