#include "platform/project_config.h"

#include <string_view>

namespace tavlo {

SettingTexts SettingTextsOf(const std::vector<std::pair<std::string, std::string>>& values) {
  SettingTexts texts;
  const std::string* tabWidth = nullptr;
  for (const auto& [name, value] : values) {
    if (name == "indent_size") {
      texts.indent = &value;
    } else if (name == "tab_width") {
      tabWidth = &value;
    } else if (name == "tavlo_first_tab") {
      texts.firstTab = &value;
    } else if (name == "tavlo_dialect") {
      texts.dialect = &value;
    }
  }
  // "indent_size = tab" indents by a tab's width, which tab_width gives.
  if (texts.indent != nullptr && *texts.indent == "tab") texts.indent = tabWidth;
  return texts;
}

}  // namespace tavlo
