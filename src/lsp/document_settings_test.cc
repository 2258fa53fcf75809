/*
 * Checks how settings named by a client, by .editorconfig and by a formatting request are merged
 * into one result, and how a file URI becomes a path. The merging tests run tables of inputs
 * through the reading functions and ResolveSettings, then compare a short text form of the result.
 * One test reads real .editorconfig files in a temporary folder, while another puts a fake
 * configuration behind ProjectEditorConfig to count lookups and reported problems. The style cases
 * come last, with a text form of their own.
 */
#include "lsp/document_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "platform/linux/editorconfig_linux.h"
#include "temp_dir.h"

namespace tavlo {
namespace {

using nlohmann::json;

// Gives firstTab/indent/dialect, so "5/3/" is a first tab of 5, an indentation of 3 and the empty
// default dialect. Style and the other format fields are not shown, so a difference in them goes
// unnoticed here.
std::string Show(const DocumentSettings& settings) {
  return std::to_string(settings.format.firstTab) + "/" + std::to_string(settings.format.indent) + "/" +
         settings.dialect;
}

TEST(DocumentSettingsTest, TakesEachSettingFromTheFirstSourceThatNamesIt) {
  struct Case {
    // May be null or an array as well as an object; such a value names no setting, so the later
    // sources decide.
    json client;
    std::vector<std::pair<std::string, std::string>> editorConfig;
    std::string want;
  };
  // Each setting is resolved on its own: with a client indent of 2 against indent_size 4 and
  // tavlo_first_tab 7, the result is "7/2/", one value from each source. Numbers are judged by
  // value, so 4.0 counts as 4, while 2.5, the string "4" and 40000 fall through to the next
  // source.
  const Case cases[] = {
      {json::object(), {}, "5/3/"},
      {{{"firstTab", 2}, {"indent", 4}, {"dialect", "qb64"}}, {}, "2/4/qb64"},
      {{{"tavlo", {{"indent", 2}}}}, {}, "5/2/"},
      {json::object(), {{"indent_size", "4"}, {"tavlo_first_tab", "1"}, {"tavlo_dialect", "fb"}}, "1/4/fb"},
      {{{"indent", 2}}, {{"indent_size", "4"}, {"tavlo_first_tab", "7"}}, "7/2/"},
      {{{"dialect", "qb"}}, {{"tavlo_dialect", "fb"}}, "5/3/qb"},
      // What is not a whole number from 1 to 32767 is passed over.
      {{{"firstTab", 0}, {"indent", -2}}, {{"indent_size", "tab"}, {"tavlo_first_tab", "99999"}}, "5/3/"},
      // A tab's width is the indentation, as the option forms read it.
      {json::object(), {{"tab_width", "6"}, {"indent_size", "tab"}}, "5/6/"},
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
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before
  // any lookup reads it.
  auto write = [](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
  // The root line ends the upward search here, so an .editorconfig above the temporary folder
  // cannot change the expected values.
  write(root / ".editorconfig", "root = true\n[*]\nindent_size = 2\n[*.{bas,BAS}]\ntavlo_first_tab = 4\n");
  write(root / "src" / "old" / ".editorconfig", "[*.BAS]\nindent_size = 6\ntavlo_dialect = QB\n");
  const EditorConfigFiles files;
  // Holds only a pointer to `files`, which is declared first and so outlives it.
  ProjectEditorConfig editorConfig(&files, nullptr);
  auto settings = [&](const std::filesystem::path& path) {
    return Show(ResolveSettings({}, SettingsFromEditorConfig(editorConfig.PropertiesFor(path.string()))));
  };
  EXPECT_EQ(settings(root / "src" / "A.BAS"), "4/2/");
  // Both files apply: the nearer one replaces indentation 2 with 6 and adds the dialect, while the
  // first tab of 4 still comes from the root file.
  EXPECT_EQ(settings(root / "src" / "old" / "B.BAS"), "4/6/QB");  // the value is read as written
  EXPECT_EQ(settings(root / "notes.txt"), "5/2/");
  EXPECT_EQ(settings("relative/A.BAS"), "5/3/");
  // The module was never written to disk, so the results above depend on its path alone, and
  // looking it up did not create it.
  EXPECT_FALSE(std::filesystem::exists(root / "src" / "A.BAS"));
}

TEST(DocumentSettingsTest, ReadsThePathOfAFileUri) {
  struct Case {
    std::string uri;
    std::optional<std::string> want;
  };
  // An escaped slash separates segments once decoded: "/d/e%2f..%2fx.bas" becomes "/d/e/../x.bas"
  // and then "/d/x.bas". A ".." at the root stays there, and "..x" is an ordinary name. Query and
  // fragment are cut off.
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
      // Decoded first, then made normal: "%2e%2e" is ".." too.
      {"file:///d/%2e%2e/x.bas", "/x.bas"},
      {"file:///d/%2E%2E/%2e/x.bas", "/x.bas"},
      {"file:///d/../../../x.bas", "/x.bas"},
      {"file:///d/./e//x.bas", "/d/e/x.bas"},
      {"file:///d/e%2f..%2fx.bas", "/d/x.bas"},
      {"file:///d/..x/x..", "/d/..x/x.."},
      {"file:///d/e/..", "/d"},
      {"file:///", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(PathOfFileUri(c.uri), c.want);
  }
}

// A configuration file that cannot be used gives no properties and is told
// once, however many buffers are below it; a path that is not absolute is
// never looked up.
TEST(DocumentSettingsTest, AConfigurationFileThatCannotBeUsedIsToldOnce) {
  class Config : public ProjectConfig {
   public:
    ConfigFound For(const std::string& path) const override {
      looked.push_back(path);
      // Returns a property along with the problem, so the empty results expected below show that
      // ProjectEditorConfig itself discards the properties when a problem is given.
      if (path.starts_with("/bad/")) return ConfigFound{{{"indent_size", "2"}}, "/bad/.editorconfig: not a regular file"};
      return ConfigFound{{{"indent_size", "4"}}, {}};
    }
    // Mutable because For is const yet has to record its calls.
    mutable std::vector<std::string> looked;
  } config;
  std::vector<std::string> told;
  ProjectEditorConfig editorConfig(&config, [&](const std::string& problem) { told.push_back(problem); });
  using Properties = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(editorConfig.PropertiesFor("/bad/A.BAS"), Properties{});
  EXPECT_EQ(editorConfig.PropertiesFor("/bad/B.BAS"), Properties{});
  EXPECT_EQ(editorConfig.PropertiesFor("/good/C.BAS"), (Properties{{"indent_size", "4"}}));
  EXPECT_EQ(editorConfig.PropertiesFor("good/C.BAS"), Properties{});
  EXPECT_EQ(told, std::vector<std::string>{"/bad/.editorconfig: not a regular file"});
  // Both paths under /bad/ reach the configuration, so only the telling is limited to once, not
  // the lookup.
  EXPECT_EQ(config.looked, (std::vector<std::string>{"/bad/A.BAS", "/bad/B.BAS", "/good/C.BAS"}));
  // A null configuration is allowed and gives no properties, even for an absolute path.
  ProjectEditorConfig none(nullptr, nullptr);
  EXPECT_EQ(none.PropertiesFor("/good/C.BAS"), Properties{});
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// A flag appears only when it is on, and keywordCase is printed as its enumerator's number, so
// reordering that enum changes the expected texts.
std::string ShowStyle(const DocumentSettings& settings) {
  const FormatSettings& f = settings.format;
  return std::string(f.style == Style::Modern ? "modern" : "classic") + "/" + std::to_string(f.indent) +
         (f.indentWithTabs ? "/tab" : "/space") + (f.caseIndent ? "/case" : "") + (f.labelIndent ? "/label" : "") +
         "/keyword" + std::to_string(static_cast<int>(f.keywordCase));
}

TEST(DocumentSettingsTest, TheStyleComesFromTheClientThenEditorConfigThenTheRequest) {
  struct Case {
    json client;
    std::vector<std::pair<std::string, std::string>> editorConfig;
    json options;  // the request's FormattingOptions
    std::string want;
  };
  // The request ranks last even in the modern style: client indent 3 beats tabSize 2, and
  // indent_style "space" beats insertSpaces false, giving "modern/3/space/keyword0". Without any
  // indentation named, modern gives 4 and classic 3.
  const Case cases[] = {
      {json::object(), {}, json::object(), "classic/3/space/keyword0"},
      // The classic style keeps its own indentation whatever the editor's is.
      {json::object(), {}, {{"tabSize", 8}, {"insertSpaces", false}}, "classic/3/space/keyword0"},
      {{{"style", "modern"}}, {}, json::object(), "modern/4/space/keyword0"},
      {{{"style", "modern"}}, {}, {{"tabSize", 2}, {"insertSpaces", false}}, "modern/2/tab/keyword0"},
      {{{"style", "modern"}, {"indent", 3}}, {{"indent_style", "space"}}, {{"tabSize", 2}, {"insertSpaces", false}},
       "modern/3/space/keyword0"},
      {json::object(),
       {{"tavlo_style", "modern"}, {"indent_size", "8"}, {"tavlo_case_indent", "true"}, {"tavlo_keyword_case", "upper"}},
       {{"tabSize", 2}},
       "modern/8/space/case/keyword1"},
      {{{"tavlo",
         {{"style", "modern"}, {"indentStyle", "tab"}, {"caseIndent", true}, {"labelIndent", true},
          {"keywordCase", "lower"}}}},
       {{"tavlo_case_indent", "false"}},
       json::object(),
       "modern/4/tab/case/label/keyword2"},
      // What is not one of the names is passed over.
      {{{"style", "fancy"}, {"caseIndent", "yes"}, {"keywordCase", 1}}, {}, {{"insertSpaces", "no"}},
       "classic/3/space/keyword0"},
  };
  for (const Case& c : cases) {
    // The trace leaves out the .editorconfig properties, so cases that differ only there look
    // alike in a failure.
    SCOPED_TRACE(c.client.dump() + " " + c.options.dump());
    EXPECT_EQ(ShowStyle(ResolveSettings(SettingsFromClient(c.client), SettingsFromEditorConfig(c.editorConfig),
                                        SettingsFromFormattingOptions(c.options))),
              c.want);
  }
}

}  // namespace
}  // namespace tavlo
