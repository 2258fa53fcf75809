/*
 * Works out one module's format settings in layers: the defaults already in the settings, then the
 * configuration's values, then the options given on the command line. A configuration value that
 * cannot be read leaves its setting alone and adds a line to `unused`, so one bad value does not
 * stop the rest. The modern style's own indentation comes last, because it depends on the style
 * that the earlier layers settle.
 */
#include "cli/module_settings.h"

#include <string_view>

#include "cli/command_line.h"
#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
ModuleSettings SettingsFor(const Options& options, const ConfigFound& found, const std::string& path) {
  ModuleSettings settings;
  auto number = [&](std::string_view name, const std::string* value, std::int16_t fallback, std::int16_t& into) {
    if (value == nullptr) return;
    try {
      // The word is upper-cased first, so "&h4" reads as 4. A number below 1 gives `fallback`; one
      // that throws, such as 40000, leaves `into` as it was.
      into = SettingFromWord(upper(*value), fallback);
    } catch (const RuntimeError& error) {
      settings.unused.push_back(std::string(name) + " = " + *value + " (for " + path + ") is no setting: " +
                                std::string(ErrorText(error.kind())));
    }
  };
  const SettingTexts texts = SettingTextsOf(found.values);
  number("indent_size", texts.indent, 3, settings.format.indent);
  number("tavlo_first_tab", texts.firstTab, 5, settings.format.firstTab);
  if (const std::string* dialect = texts.dialect) {
    if (const std::optional<Dialect> named = DialectNamed(*dialect)) {
      settings.format.dialect = *named;
    } else {
      settings.unused.push_back("tavlo_dialect = " + *dialect + " (for " + path + ") is no dialect: say qb, qb64 or fb");
    }
  }

  FormatSettings& format = settings.format;
  auto named = [&](std::string_view name, const std::string* value, auto read, auto& into, const char* say) {
    if (value == nullptr) return;
    if (const auto got = read(*value)) {
      into = *got;
    } else {
      settings.unused.push_back(std::string(name) + " = " + *value + " (for " + path + ") is no setting: say " + say);
    }
  };
  named("tavlo_style", texts.style, StyleNamed, format.style, "classic or modern");
  named("indent_style", texts.indentStyle, IndentWithTabsNamed, format.indentWithTabs, "space or tab");
  named("tavlo_case_indent", texts.caseIndent, SwitchNamed, format.caseIndent, "true or false");
  named("tavlo_label_indent", texts.labelIndent, SwitchNamed, format.labelIndent, "true or false");
  named("tavlo_keyword_case", texts.keywordCase, KeywordCaseNamed, format.keywordCase, "keep, upper, lower or mixed");
  named("trim_trailing_whitespace", texts.trimTrailing, SwitchNamed, format.trimTrailingBlanks, "true or false");

  // These follow the configuration so that they overwrite it; a bad configuration value is
  // reported even where an option wins.
  if (options.firstTabGiven) format.firstTab = options.settings.firstTab;
  if (options.dialect) format.dialect = *options.dialect;
  // The modern style's indentation, when neither the options nor the
  // configuration give one, is its own.
  const bool indentSet = options.indentGiven || texts.indent != nullptr;
  Options given = options;
  // The indentation is settled here and passed on as if given, so an `indent_size` of 2 goes in as
  // 2.
  given.indentGiven = true;
  given.settings.indent = options.indentGiven ? options.settings.indent : format.indent;
  ApplyStyleOptions(given, format);
  // This waits until the options have settled the style: `--style=classic` over a configured
  // modern style must keep 3.
  if (!indentSet && format.style == Style::Modern) format.indent = kModernIndent;
  return settings;
}

}  // namespace tavlo
