/*
 * Checks the settings from raw input to merged result, and the decoding of file URIs. The merge is
 * tested with tables of in-memory JSON and property pairs, then once more with real .editorconfig
 * files in a temporary directory read through LibEditorConfig. Show flattens a result into one
 * string, so one comparison covers all three settings.
 */
#include "lsp/document_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace tavlo {
namespace {

using nlohmann::json;

// The order is firstTab, indent, dialect; "5/3/" is therefore the defaults with an empty dialect.
std::string Show(const DocumentSettings& settings) {
  return std::to_string(settings.format.firstTab) + "/" + std::to_string(settings.format.indent) + "/" +
         settings.dialect;
}

TEST(DocumentSettingsTest, TakesEachSettingFromTheFirstSourceThatNamesIt) {
  struct Case {
    json client;
    std::vector<std::pair<std::string, std::string>> editorConfig;
    std::string want;
  };
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, which
  // is why the arrays need json::array. In the fifth case the client's indent 2 beats 4, while the
  // first tab 7 comes from .editorconfig, giving "7/2/".
  const Case cases[] = {
      {json::object(), {}, "5/3/"},
      {{{"firstTab", 2}, {"indent", 4}, {"dialect", "qb64"}}, {}, "2/4/qb64"},
      {{{"tavlo", {{"indent", 2}}}}, {}, "5/2/"},
      {json::object(), {{"indent_size", "4"}, {"tavlo_first_tab", "1"}, {"tavlo_dialect", "fb"}}, "1/4/fb"},
      {{{"indent", 2}}, {{"indent_size", "4"}, {"tavlo_first_tab", "7"}}, "7/2/"},
      {{{"dialect", "qb"}}, {{"tavlo_dialect", "fb"}}, "5/3/qb"},
      // What is not a whole number from 1 to 32767 is passed over.
      {{{"firstTab", 0}, {"indent", -2}}, {{"indent_size", "tab"}, {"tavlo_first_tab", "99999"}}, "5/3/"},
      {{{"firstTab", "4"}, {"indent", 2.5}, {"dialect", 3}}, {{"indent_size", "2"}}, "5/2/"},
      {{{"firstTab", 40000}, {"indent", 4.0}}, {}, "5/4/"},
      {json::array({1, 2}), {}, "5/3/"},
      {nullptr, {{"indent_size", " 4"}}, "5/3/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.dump());
    EXPECT_EQ(Show(ResolveSettings(SettingsFromClient(c.client), SettingsFromEditorConfig(c.editorConfig))), c.want);
  }
}

TEST(DocumentSettingsTest, ReadsTheEditorConfigFilesAboveAModule) {
  TempDir dir;
  const std::filesystem::path root = dir.path();
  std::filesystem::create_directories(root / "src" / "old");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // library reads it.
  auto write = [](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
  // The root = true line keeps .editorconfig files above the temporary directory from affecting
  // the results.
  write(root / ".editorconfig", "root = true\n[*]\nindent_size = 2\n[*.{bas,BAS}]\ntavlo_first_tab = 4\n");
  // For B.BAS the nearer file wins, so its indent 6 replaces 2, while the first tab 4 still comes
  // from the root file.
  write(root / "src" / "old" / ".editorconfig", "[*.BAS]\nindent_size = 6\ntavlo_dialect = QB\n");
  LibEditorConfig editorConfig;
  auto settings = [&](const std::filesystem::path& path) {
    return Show(ResolveSettings({}, SettingsFromEditorConfig(editorConfig.PropertiesFor(path.string()))));
  };
  EXPECT_EQ(settings(root / "src" / "A.BAS"), "4/2/");
  EXPECT_EQ(settings(root / "src" / "old" / "B.BAS"), "4/6/QB");  // the value is read as written
  // Only the [*] section matches a .txt name, so the indent is 2 and the first tab stays at its
  // default of 5.
  EXPECT_EQ(settings(root / "notes.txt"), "5/2/");
  // A relative path gets no properties at all, which leaves the defaults.
  EXPECT_EQ(settings("relative/A.BAS"), "5/3/");
  // The modules are never created: properties depend on the path alone, and looking them up must
  // not create the file.
  EXPECT_FALSE(std::filesystem::exists(root / "src" / "A.BAS"));
}

TEST(DocumentSettingsTest, ReadsThePathOfAFileUri) {
  struct Case {
    std::string uri;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"file:///home/a%20b/P.BAS", "/home/a b/P.BAS"},
      {"file://localhost/x/P.BAS", "/x/P.BAS"},
      {"FILE:///x/%C3%A9.bas", "/x/\xC3\xA9.bas"},
      {"file:///x/P.BAS?query#part", "/x/P.BAS"},
      {"file://server/x/P.BAS", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:///x/%2", std::nullopt},
      {"file:///x/%zz", std::nullopt},
      {"file:///x/%00", std::nullopt},
      {"file://", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(PathOfFileUri(c.uri), c.want);
  }
}

}  // namespace
}  // namespace tavlo
