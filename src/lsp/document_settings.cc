/*
 * Reads the formatter's settings from three places, the client's JSON, the project's editor config
 * and the options of a formatting request, and merges them into one result. Each reader fills a
 * SettingValues in which a value that is absent or unusable stays unset, so that ResolveSettings
 * can fall through to the next source. PathOfFileUri turns a document's URI into a normal absolute
 * path, the form of path that ProjectEditorConfig looks up properties for.
 */
#include "lsp/document_settings.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

namespace tavlo {
namespace {

// Every number goes through this range check, 1 to 32767, so the narrowing cast can't change a
// value; 0 and 32768 count as unset.
std::optional<std::int16_t> SettingNumber(long long value) {
  if (value < 1 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::optional<std::int16_t> SettingFromJson(const nlohmann::json& settings, const char* name) {
  const auto found = settings.find(name);
  if (found == settings.end()) return std::nullopt;
  if (found->is_number_integer()) {
    // Compared while still unsigned: a value beyond the range of long long could turn negative or
    // small in the conversion.
    if (found->is_number_unsigned()) {
      return found->get<std::uint64_t>() > 32767 ? std::nullopt : SettingNumber(found->get<long long>());
    }
    return SettingNumber(found->get<long long>());
  }
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // The size is bounded before the cast, because converting a double that long long can't hold
    // is undefined. 4.0 gives 4, while 4.5 is left unset.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e6) {
      return SettingNumber(static_cast<long long>(value));
    }
  }
  return std::nullopt;
}

std::optional<std::int16_t> SettingFromText(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "4" is read, but "4x", " 4" and "+4" are not, since
  // from_chars skips no blanks and takes no plus sign.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return SettingNumber(value);
}

template <typename T>
std::optional<T> NamedFromJson(const nlohmann::json& settings, const char* name,
                               std::optional<T> (*named)(std::string_view)) {
  const auto found = settings.find(name);
  // The type is checked first because get_ref throws on a value that is not a string.
  if (found == settings.end() || !found->is_string()) return std::nullopt;
  return named(found->get_ref<const std::string&>());
}

// Takes only a JSON true or false; 1 or "true" leaves the switch unset.
std::optional<bool> SwitchFromJson(const nlohmann::json& settings, const char* name) {
  const auto found = settings.find(name);
  if (found == settings.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// When the object holds a "tavlo" section, that section alone is read and the keys beside it are
// ignored; otherwise the object itself is taken as the section.
SettingValues SettingsFromClient(const nlohmann::json& settings) {
  SettingValues values;
  if (!settings.is_object()) return values;
  if (const auto section = settings.find("tavlo"); section != settings.end() && section->is_object()) {
    return SettingsFromClient(*section);
  }
  values.firstTab = SettingFromJson(settings, "firstTab");
  values.indent = SettingFromJson(settings, "indent");
  if (const auto dialect = settings.find("dialect"); dialect != settings.end() && dialect->is_string()) {
    values.dialect = dialect->get<std::string>();
  }
  values.style = NamedFromJson(settings, "style", &StyleNamed);
  values.indentWithTabs = NamedFromJson(settings, "indentStyle", &IndentWithTabsNamed);
  values.caseIndent = SwitchFromJson(settings, "caseIndent");
  values.labelIndent = SwitchFromJson(settings, "labelIndent");
  values.keywordCase = NamedFromJson(settings, "keywordCase", &KeywordCaseNamed);
  return values;
}

SettingValues SettingsFromFormattingOptions(const nlohmann::json& options) {
  SettingValues values;
  if (!options.is_object()) return values;
  values.indent = SettingFromJson(options, "tabSize");
  // The editor asks about spaces and the setting is about tabs, hence the negation.
  if (const std::optional<bool> spaces = SwitchFromJson(options, "insertSpaces")) values.indentWithTabs = !*spaces;
  return values;
}

SettingValues SettingsFromEditorConfig(const std::vector<std::pair<std::string, std::string>>& properties) {
  SettingValues values;
  const SettingTexts texts = SettingTextsOf(properties);
  if (texts.indent != nullptr) values.indent = SettingFromText(*texts.indent);
  if (texts.firstTab != nullptr) values.firstTab = SettingFromText(*texts.firstTab);
  if (texts.dialect != nullptr) values.dialect = *texts.dialect;
  if (texts.style != nullptr) values.style = StyleNamed(*texts.style);
  if (texts.indentStyle != nullptr) values.indentWithTabs = IndentWithTabsNamed(*texts.indentStyle);
  if (texts.caseIndent != nullptr) values.caseIndent = SwitchNamed(*texts.caseIndent);
  if (texts.labelIndent != nullptr) values.labelIndent = SwitchNamed(*texts.labelIndent);
  if (texts.keywordCase != nullptr) values.keywordCase = KeywordCaseNamed(*texts.keywordCase);
  return values;
}

// The client's value wins over the editor config's, and that over the request's, which counts only
// in the modern style; the default comes last. With an editor config indent of 4 and a request's
// 8, the result is 4.
DocumentSettings ResolveSettings(const SettingValues& client, const SettingValues& editorConfig,
                                 const SettingValues& request) {
  DocumentSettings settings;
  FormatSettings& format = settings.format;
  // Settled before the other values, since the style decides whether pick looks at the request at
  // all.
  format.style = client.style.value_or(editorConfig.style.value_or(format.style));
  // The request's options are an editor's own idea of indentation, which
  // the classic style, with its first tab, does not share.
  const bool modern = format.style == Style::Modern;
  auto pick = [&](const auto& member, auto fallback) {
    const auto& fromRequest = request.*member;
    return (client.*member).value_or((editorConfig.*member).value_or(modern ? fromRequest.value_or(fallback) : fallback));
  };
  format.firstTab = pick(&SettingValues::firstTab, format.firstTab);
  format.indent = pick(&SettingValues::indent, modern ? kModernIndent : format.indent);
  format.indentWithTabs = pick(&SettingValues::indentWithTabs, format.indentWithTabs);
  format.caseIndent = pick(&SettingValues::caseIndent, format.caseIndent);
  format.labelIndent = pick(&SettingValues::labelIndent, format.labelIndent);
  format.keywordCase = pick(&SettingValues::keywordCase, format.keywordCase);
  settings.dialect = client.dialect.value_or(editorConfig.dialect.value_or(""));
  return settings;
}

ProjectEditorConfig::ProjectEditorConfig(const ProjectConfig* config, std::function<void(const std::string&)> tell)
    : config_(config), tell_(std::move(tell)) {}

// Gives nothing without a config or for a path that is not absolute. A broken config also gives
// nothing, and each distinct message about one is told only once, however many documents meet it.
std::vector<std::pair<std::string, std::string>> ProjectEditorConfig::PropertiesFor(const std::string& path) {
  if (config_ == nullptr || path.empty() || path.front() != '/') return {};
  ConfigFound found = config_->For(path);
  if (found.broken.empty()) return std::move(found.values);
  if (told_.insert(found.broken).second && tell_) tell_(found.broken);
  return {};
}

std::optional<std::string> PathOfFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = uri[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return std::nullopt;
  }
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string path;
  for (std::size_t i = slash; i < uri.size(); ++i) {
    char c = uri[i];
    // Tested before decoding, so a bare "?" ends the path while "%3F" puts a question mark into
    // it.
    if (c == '?' || c == '#') break;
    if (c == '%') {
      if (i + 2 >= uri.size()) return std::nullopt;
      const int high = HexDigit(uri[i + 1]);
      const int low = HexDigit(uri[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Catches a decoded "%00" too; a NUL would cut the path short wherever it is used as a C
    // string.
    if (c == '\0') return std::nullopt;
    path.push_back(c);
  }
  // The segments are read once decoded, so "%2e%2e" is ".." as well; the
  // path is made normal before it names any file.
  // Read as UTF-8 on every system (a path of narrow chars is in the code
  // page of the system on some), and written back with "/" between parts.
  const std::u8string utf8(path.begin(), path.end());
  const std::u8string normalUtf8 = std::filesystem::path(utf8).lexically_normal().generic_u8string();
  std::string normal(normalUtf8.begin(), normalUtf8.end());
  // lexically_normal keeps a trailing slash, so "/a/b/" is cut to "/a/b"; the root "/" stays.
  if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

}  // namespace tavlo
