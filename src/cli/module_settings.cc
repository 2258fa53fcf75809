/*
 * Builds one module's settings in layers: the defaults, then what the configuration gives, then
 * the options given explicitly. A configuration value that cannot be used leaves the default
 * standing and adds a line to `unused`, so one bad value does not stop the others.
 */
#include "cli/module_settings.h"

#include <string_view>

#include "cli/command_line.h"
#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

// The pointer leads into `found` and holds no longer than that does; of equal names the first
// wins.
const std::string* ValueOf(const ConfigFound& found, std::string_view name) {
  for (const auto& [key, value] : found.values) {
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace

ModuleSettings SettingsFor(const Options& options, const ConfigFound& found, const std::string& path) {
  ModuleSettings settings;
  auto number = [&](std::string_view name, const std::string* value, std::int16_t fallback, std::int16_t& into) {
    if (value == nullptr) return;
    try {
      // `into` is assigned after the reading succeeds, so a throw leaves it alone: indent_size =
      // 40000 overflows and the indentation stays 3.
      into = SettingFromWord(upper(*value), fallback);
    } catch (const RuntimeError& error) {
      settings.unused.push_back(std::string(name) + " = " + *value + " (for " + path + ") is no setting: " +
                                std::string(ErrorText(error.kind())));
    }
  };
  const std::string* indent = ValueOf(found, "indent_size");
  // Without a tab_width this makes `indent` null, and `number` then keeps the default.
  if (indent != nullptr && *indent == "tab") indent = ValueOf(found, "tab_width");
  number("indent_size", indent, 3, settings.format.indent);
  number("tavlo_first_tab", ValueOf(found, "tavlo_first_tab"), 5, settings.format.firstTab);
  if (const std::string* dialect = ValueOf(found, "tavlo_dialect")) {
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
