// The real binary, in its option forms and as the language server, among
// .editorconfig files that are no files to read: a named pipe, a link to
// /dev/zero, a directory, a file past the bound. Each is named once and
// gives the modules below it no settings; nothing waits on it; the modules
// elsewhere keep theirs. And a buffer's path is made normal before its
// settings are looked up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "child_process.h"
#include "lsp/editor_lines.h"
#include "lsp_client.h"

namespace tavlo {
namespace {

using nlohmann::json;
using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::LspClient;
using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::TempDir;
namespace fs = std::filesystem;

const std::string kBinary = TAVLO_BINARY;
const std::string kRaw = "DO\nx = 1\nLOOP\n";

// A run would wait for ever on such a file: a watchdog ends it instead.
constexpr std::chrono::seconds kWatchdog{30};

std::string Filtered(const std::vector<std::string>& settings) {
  std::vector<std::string> arguments{"-"};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  const testing_support::RunResult r = RunBinary(kBinary, arguments, "/", kRaw);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// What stands at p/q/.editorconfig, and what is said of it.
struct Hostile {
  std::string name;
  std::function<void(const std::string& path)> plant;
  std::string problem;  // empty: the file is read
};

std::vector<Hostile> Hostiles() {
  return {
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       "not a regular file"},
      {"a link to /dev/zero", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
       "not a regular file"},
      {"a directory", [](const std::string& path) { fs::create_directory(path); }, "not a regular file"},
      {"a file of 1 MiB and a byte",
       [](const std::string& path) {
         std::string text = "[*]\nindent_size = 6\n";
         text.resize((std::size_t{1} << 20) + 1, '#');
         WriteFile(path, text);
       },
       "larger than 1 MiB"},
      {"a file of 1 MiB",
       [](const std::string& path) {
         std::string text = "[*]\nindent_size = 6\n#";
         text.resize(std::size_t{1} << 20, '#');
         WriteFile(path, text);
       },
       ""},
  };
}

// p/.editorconfig (root) gives indentation 2 to p/B.bas; p/q/.editorconfig
// is the hostile one, above p/q/r/A.bas and p/q/r/C.bas.
void Plant(const TempDir& dir, const Hostile& hostile) {
  fs::remove_all(dir / "p");
  fs::create_directories(dir / "p/q/r");
  dir.Write("p/.editorconfig", "root = true\n[*]\nindent_size = 2\n");
  for (const char* name : {"p/B.bas", "p/q/r/A.bas", "p/q/r/C.bas"}) dir.Write(name, kRaw);
  hostile.plant(dir / "p/q/.editorconfig");
}

TEST(EditorConfigE2eTest, AConfigurationFileThatIsNoFileToReadIsNamedOnceAndSkipped) {
  TempDir dir;
  const std::string where = fs::canonical(dir.path()).string() + "/p/q/.editorconfig";
  const std::string two = Filtered({"5", "2"});
  for (const Hostile& hostile : Hostiles()) {
    for (const char* mode : {"--check", "--write"}) {
      SCOPED_TRACE(hostile.name + ", " + mode);
      Plant(dir, hostile);
      ChildOptions options{{mode, "--jobs", "2", "p"}, dir.path(), true};
      options.errorPath = dir / "err.txt";
      Child child(kBinary, options);
      const int status = child.Finish(kWatchdog);
      ASSERT_NE(status, -1) << "the run waits on the file";
      EXPECT_EQ(status, std::string(mode) == "--check" ? 1 : 0);
      const std::string said = hostile.problem.empty() ? "" : "tavlo: " + where + ": " + hostile.problem + "; it is not used\n";
      EXPECT_EQ(ReadFile(dir / "err.txt"), said);  // once, for both modules below it
      if (std::string(mode) == "--write") {
        EXPECT_EQ(ReadFile(dir / "p/B.bas"), two);
        // Below it no settings, not even those of the file above it; a file
        // that may be read gives its own.
        const std::string below = hostile.problem.empty() ? Filtered({"5", "6"}) : Filtered({});
        EXPECT_EQ(ReadFile(dir / "p/q/r/A.bas"), below);
        EXPECT_EQ(ReadFile(dir / "p/q/r/C.bas"), below);
      }
    }
  }
}

// The library opens every .editorconfig file up to the root of the file
// system before it heeds a root = true, so one above a root file is looked
// at too: named, without a wait, and the module gets no settings.
TEST(EditorConfigE2eTest, AFileAboveARootFileIsLookedAtToo) {
  TempDir dir;
  fs::create_directories(dir / "p/q");
  ASSERT_EQ(mkfifo((dir / "p/.editorconfig").c_str(), 0644), 0);
  dir.Write("p/q/.editorconfig", "root = true\n[*.bas]\nindent_size = 4\n");
  dir.Write("p/q/A.bas", kRaw);
  ChildOptions options{{"--write", "p/q"}, dir.path(), true};
  options.errorPath = dir / "err.txt";
  Child child(kBinary, options);
  ASSERT_EQ(child.Finish(kWatchdog), 0);
  EXPECT_EQ(ReadFile(dir / "err.txt"),
            "tavlo: " + fs::canonical(dir.path()).string() + "/p/.editorconfig: not a regular file; it is not used\n");
  EXPECT_EQ(ReadFile(dir / "p/q/A.bas"), Filtered({}));
}

json Initialize() { return {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}}; }

// The buffer re-indented by the edits of a formatting answer, which are
// whole lines here: the server's answer applied.
std::string Formatted(LspClient& client, const std::string& uri) {
  client.Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", kRaw}}}});
  const int id = client.Request("textDocument/formatting",
                                {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
  const std::optional<json> answer = client.AnswerTo(id, kWatchdog);
  if (!answer || !(*answer)["result"].is_array()) return "no answer";
  const std::vector<std::string_view> lines = EditorLines(kRaw);
  std::string out;
  std::size_t line = 0;
  for (const json& edit : (*answer)["result"]) {
    const std::size_t start = edit["range"]["start"]["line"], end = edit["range"]["end"]["line"];
    for (; line < start && line < lines.size(); ++line) out.append(lines[line]);
    out += edit["newText"].get<std::string>();
    line = end;
  }
  for (; line < lines.size(); ++line) out.append(lines[line]);
  return out;
}

TEST(EditorConfigE2eTest, TheLanguageServerSkipsAConfigurationFileThatIsNoFileToRead) {
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  for (const Hostile& hostile : Hostiles()) {
    SCOPED_TRACE(hostile.name);
    Plant(dir, hostile);
    LspClient client(kBinary);
    ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize())));
    const std::string below = hostile.problem.empty() ? Filtered({"5", "6"}) : Filtered({});
    EXPECT_EQ(Formatted(client, "file://" + root + "/p/q/r/A.bas"), below);
    EXPECT_EQ(Formatted(client, "file://" + root + "/p/B.bas"), Filtered({"5", "2"}));
    ASSERT_TRUE(client.AnswerTo(client.Request("shutdown", nullptr)));
    client.Notify("exit", nullptr);
    EXPECT_EQ(client.Wait(kWatchdog), 0);
  }
}

// "%2e%2e" is "..": the buffer file:///T/w/d/%2e%2e/x.bas is /T/w/x.bas and
// takes no setting from /T/w/d/.editorconfig.
TEST(EditorConfigE2eTest, TheLanguageServerMakesABuffersPathNormalFirst) {
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  fs::create_directories(dir / "w/d");
  dir.Write(".editorconfig", "root = true\n");
  dir.Write("w/.editorconfig", "[*]\nindent_size = 2\n");
  dir.Write("w/d/.editorconfig", "[*]\ntavlo_first_tab = 1\n");
  LspClient client(kBinary);
  ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize())));
  for (const std::string path : {"/w/d/%2e%2e/x.bas", "/w/d/%2E%2E/./x.bas", "/w/d/../x.bas", "/w/d/..//x.bas"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Formatted(client, "file://" + root + path), Filtered({"5", "2"}));
  }
  EXPECT_EQ(Formatted(client, "file://" + root + "/w/d/x.bas"), Filtered({"1", "2"}));
  ASSERT_TRUE(client.AnswerTo(client.Request("shutdown", nullptr)));
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Wait(kWatchdog), 0);
}

}  // namespace
}  // namespace tavlo
