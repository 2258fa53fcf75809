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

  if (options.firstTabGiven) settings.format.firstTab = options.settings.firstTab;
  if (options.indentGiven) settings.format.indent = options.settings.indent;
  if (options.dialect) settings.format.dialect = *options.dialect;
  return settings;
}

}  // namespace tavlo
