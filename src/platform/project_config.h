#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavlo {

/// What a project's configuration files say about one file.
struct ConfigFound {
  /// The settings that apply to it, name (in lower case) and value.
  std::vector<std::pair<std::string, std::string>> values;
  /// A configuration file on the way that could not be read as one, with
  /// the reason, such as "/p/.editorconfig:3: ..."; empty when there is none.
  /// Its settings are not used.
  std::string broken;
};

/// The values a configuration gives the settings TAVLO reads, by the names
/// a project writes: `indent_size` for the indentation (`tab_width` when it
/// is "tab"), `tavlo_first_tab` and `tavlo_dialect`; null where a name is
/// not given, the last value where one is given twice. The pointers are
/// into `values`, which must outlive them. Every front end that reads a
/// configuration maps its names here, so that they cannot disagree.
struct SettingTexts {
  const std::string* indent = nullptr;
  const std::string* firstTab = nullptr;
  const std::string* dialect = nullptr;
  const std::string* style = nullptr;            ///< tavlo_style
  const std::string* indentStyle = nullptr;      ///< indent_style
  const std::string* caseIndent = nullptr;       ///< tavlo_case_indent
  const std::string* labelIndent = nullptr;      ///< tavlo_label_indent
  const std::string* keywordCase = nullptr;      ///< tavlo_keyword_case
  const std::string* trimTrailing = nullptr;     ///< trim_trailing_whitespace
};
SettingTexts SettingTextsOf(const std::vector<std::pair<std::string, std::string>>& values);

/// A project's configuration of its files, looked up per file.
class ProjectConfig {
 public:
  virtual ~ProjectConfig() = default;
  /// The settings for the file `path`, from any thread. A directory without
  /// configuration files gives none, which is no error.
  virtual ConfigFound For(const std::string& path) const = 0;
  /// Where each of the values that For(path) gave as `found` is set,
  /// "FILE:LINE", in the same order; empty where it is not known. Slower
  /// than For, for showing a user where a setting comes from.
  virtual std::vector<std::string> OriginsOf(const std::string& path, const ConfigFound& found) const {
    (void)path;
    return std::vector<std::string>(found.values.size());
  }
};

}  // namespace tavlo
