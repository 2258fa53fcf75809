#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "format/layout.h"
#include "platform/project_config.h"

namespace tavlo {

/// The settings one source names; what it does not name is left to the
/// next source.
struct SettingValues {
  std::optional<std::int16_t> firstTab;
  std::optional<std::int16_t> indent;
  std::optional<std::string> dialect;
  std::optional<Style> style;
  std::optional<bool> indentWithTabs;
  std::optional<bool> caseIndent;
  std::optional<bool> labelIndent;
  std::optional<KeywordCase> keywordCase;
};

/// The settings a client sends, as initializationOptions or as the settings
/// of workspace/didChangeConfiguration: {"firstTab": 4, "indent": 2,
/// "dialect": "qb"}, or the same inside a "tavlo" object. A number is taken
/// when it is a whole number from 1 to 32767, a dialect when it is a
/// string; anything else is passed over.
/// Beside them "style" ("classic", "modern"), "indentStyle" ("space",
/// "tab"), "caseIndent" and "labelIndent" (true or false) and
/// "keywordCase" ("keep", "upper", "lower", "mixed").
SettingValues SettingsFromClient(const nlohmann::json& settings);

/// The settings a formatting request's FormattingOptions give: tabSize the
/// indentation, insertSpaces false indentation by TABs.
SettingValues SettingsFromFormattingOptions(const nlohmann::json& options);

/// The settings of the .editorconfig properties of a module: indent_size
/// (the indentation), tavlo_first_tab and tavlo_dialect; numbers as above;
/// tavlo_style, indent_style, tavlo_case_indent, tavlo_label_indent and
/// tavlo_keyword_case as the client names them.
SettingValues SettingsFromEditorConfig(const std::vector<std::pair<std::string, std::string>>& properties);

/// What a buffer is formatted with.
struct DocumentSettings {
  FormatSettings format;
  std::string dialect;  ///< empty for the default
  bool operator==(const DocumentSettings& other) const {
    return format.firstTab == other.format.firstTab && format.indent == other.format.indent &&
           format.style == other.format.style && format.indentWithTabs == other.format.indentWithTabs &&
           format.caseIndent == other.format.caseIndent && format.labelIndent == other.format.labelIndent &&
           format.keywordCase == other.format.keywordCase && dialect == other.dialect;
  }
};

/// Each setting from the client if it names it, else from .editorconfig,
/// else, in the modern style, from the request (its FormattingOptions),
/// else the default (the modern style's indentation is kModernIndent).
DocumentSettings ResolveSettings(const SettingValues& client, const SettingValues& editorConfig,
                                 const SettingValues& request = {});

/// The properties .editorconfig files give a path; a fake in the tests.
class EditorConfig {
 public:
  virtual ~EditorConfig() = default;
  /// The properties for the file at the absolute `path`, names in lower
  /// case; none when there are none or they cannot be read.
  virtual std::vector<std::pair<std::string, std::string>> PropertiesFor(const std::string& path) = 0;
};

/// EditorConfig from a project's configuration (the platform's reading of
/// the .editorconfig files, from the file's folder up to the root or to one
/// that says root = true), for absolute paths only. It only reads. A
/// configuration file that cannot be used gives no properties, and its
/// problem ("/p/.editorconfig: not a regular file") goes to `tell` the first
/// time it is met.
class ProjectEditorConfig : public EditorConfig {
 public:
  ProjectEditorConfig(const ProjectConfig* config, std::function<void(const std::string&)> tell);
  std::vector<std::pair<std::string, std::string>> PropertiesFor(const std::string& path) override;

 private:
  const ProjectConfig* config_;
  std::function<void(const std::string&)> tell_;
  std::set<std::string> told_;
};

/// The path of a file: URI ("file:///home/a%20b/P.BAS" gives
/// "/home/a b/P.BAS"), percent-decoded and then made normal: no "." or ".."
/// segments and no doubled slashes ("file:///d/%2e%2e/x.bas" gives
/// "/x.bas"); nullopt for another scheme, a host other than localhost, a
/// bad escape or a NUL.
std::optional<std::string> PathOfFileUri(std::string_view uri);

}  // namespace tavlo
