/*
 * Picks the known settings out of a list of name and value pairs in one pass, comparing names
 * exactly and copying no text, so that unknown names fall through without effect.
 */
#include "platform/project_config.h"

#include <string_view>

namespace tavlo {

SettingTexts SettingTextsOf(const std::vector<std::pair<std::string, std::string>>& values) {
  SettingTexts texts;
  // Held aside until the loop ends, since tab_width may come before or after indent_size: "tab"
  // with a tab_width of "8" gives "8" in either order, and null without one.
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
    } else if (name == "tavlo_style") {
      texts.style = &value;
    } else if (name == "indent_style") {
      texts.indentStyle = &value;
    } else if (name == "tavlo_case_indent") {
      texts.caseIndent = &value;
    } else if (name == "tavlo_label_indent") {
      texts.labelIndent = &value;
    } else if (name == "tavlo_keyword_case") {
      texts.keywordCase = &value;
    } else if (name == "trim_trailing_whitespace") {
      texts.trimTrailing = &value;
    }
  }
  // "indent_size = tab" indents by a tab's width, which tab_width gives.
  if (texts.indent != nullptr && *texts.indent == "tab") texts.indent = tabWidth;
  return texts;
}

}  // namespace tavlo
