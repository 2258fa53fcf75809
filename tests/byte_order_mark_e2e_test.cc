// Runs the real tavlo binary in every form on modules that begin with a byte
// order mark: UTF-16 text is refused and left as it is, a UTF-8 mark is
// kept in front of the first line, which is laid out as if it were not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/line_reader.h"
#include "lsp_client.h"
#include "module_generator.h"

namespace tavlo {
namespace {

using nlohmann::json;
using testing_support::LspClient;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Files = std::map<std::string, std::string>;
using Words = std::vector<std::string>;

const std::string kBinary = TAVLO_BINARY;
const std::string kMark(kUtf8Mark);
const std::string kRaw = "  sub main\r\nprint 1 : x = 2 \r\nend sub\r\n";

RunResult Tavlo(const TempDir& dir, const Words& arguments, const std::string& input = "") {
  return RunBinary(kBinary, arguments, dir.path(), input);
}

// What the filter makes of a module without a mark.
std::string Filtered(const std::string& module) {
  const RunResult run = RunBinary(kBinary, {"-"}, "/", module);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(StartsWithUtf8Mark(run.out));
  return run.out;
}

// `text` as UTF-16 with its byte order mark, little or big end first.
std::string Utf16(const std::string& text, bool littleEnd) {
  std::string out = littleEnd ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    out += littleEnd ? std::string(1, c) + std::string(1, '\0') : std::string(1, '\0') + std::string(1, c);
  }
  return out;
}

// A module large enough to be formatted in parts where processors allow.
std::string Large() {
  return testing_support::GenerateModule(3, FormatSettings{}, 20000, testing_support::ModuleEnd::Closed).source;
}

// What the screen shows for a work file: one empty line, then each line.
std::string Screen(const std::string& work) {
  std::string screen = "\n";
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i] == '\r' && i + 1 < work.size() && work[i + 1] == '\n') continue;
    screen += work[i];
  }
  return screen;
}

TEST(ByteOrderMarkTest, ThePlainFormRefusesUtf16AsAnOpenFailure) {
  ASSERT_GT(Large().size(), 256u * 1024);
  for (const std::string& module : {Utf16(kRaw, true), Utf16(kRaw, false), Utf16(Large(), true)}) {
    SCOPED_TRACE(module.size());
    TempDir dir;
    dir.Write("P.BAS", module);
    const RunResult r = Tavlo(dir, {"p"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "\nError while opening files\n");
    EXPECT_EQ(r.err, "tavlo: P.BAS is UTF-16 text: save it as UTF-8 or as 8-bit text\n");
    EXPECT_TRUE(dir.Files() == (Files{{"P.BAS", module}})) << "files other than the module";
  }
}

TEST(ByteOrderMarkTest, ThePlainFormKeepsTheUtf8Mark) {
  // The large module goes in parts on a machine of four processors or more.
  for (const std::string& module : {kRaw, std::string("SUB a\nEND SUB\n"), Large()}) {
    SCOPED_TRACE(module.substr(0, 20));
    // The same run on the module without its mark.
    TempDir plain;
    plain.Write("P.BAS", module);
    const RunResult without = Tavlo(plain, {"p"});
    ASSERT_EQ(without.status, 0);
    ASSERT_EQ(testing_support::ReadFile(plain / "P.BAS"), Filtered(module));
    TempDir dir;
    dir.Write("P.BAS", kMark + module);
    const RunResult r = Tavlo(dir, {"p"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err == without.err) << "where the nesting went wrong differs";
    const std::string want = kMark + Filtered(module);
    EXPECT_TRUE(dir.Files() == (Files{{"P.BAS", want}, {"P.BAK", kMark + module}})) << "files differ";
    // The screen echoes the work file's lines, the mark in front of the first.
    EXPECT_TRUE(r.out == Screen(want)) << "the screen differs";
    // A second run changes nothing.
    EXPECT_EQ(Tavlo(dir, {"p"}).status, 0);
    EXPECT_TRUE(testing_support::ReadFile(dir / "P.BAS") == want);
  }
}

TEST(ByteOrderMarkTest, TheFilter) {
  TempDir dir;
  for (const std::string& module : {Utf16(kRaw, true), Utf16(kRaw, false), std::string("\xFF\xFE")}) {
    const RunResult r = Tavlo(dir, {"-"}, module);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tavlo: - is UTF-16 text: save it as UTF-8 or as 8-bit text\n");
  }
  for (const std::string& module : {kRaw, std::string("DO\nLOOP"), std::string(), std::string("\x1a tail")}) {
    SCOPED_TRACE(module);
    const RunResult r = Tavlo(dir, {"-"}, kMark + module);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kMark + (module == "\x1a tail" ? module : Filtered(module)));
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(dir.Files().empty());
}

TEST(ByteOrderMarkTest, CheckDiffAndWriteOverATree) {
  const std::string done = Filtered(kRaw);
  const Files tree = {{"t/A.BAS", kMark + kRaw},
                      {"t/B.BAS", kMark + done},
                      {"t/U.BAS", Utf16(kRaw, true)},
                      {"t/sub/Z.bas", kRaw}};
  const std::string refused = "tavlo: t/U.BAS is UTF-16 text: save it as UTF-8 or as 8-bit text\n";
  auto plant = [&](TempDir& dir) {
    for (const auto& [name, bytes] : tree) {
      std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
      dir.Write(name, bytes);
    }
  };
  auto treeOf = [](const TempDir& dir) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) {
        files[std::filesystem::relative(entry.path(), dir.path()).string()] =
            testing_support::ReadFile(entry.path().string());
      }
    }
    return files;
  };
  {
    TempDir dir;
    plant(dir);
    RunResult r = Tavlo(dir, {"--check", "t"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "t/A.BAS\nt/sub/Z.bas\n2 of 3 modules would change, 1 error\n");
    EXPECT_EQ(r.err, refused);
    r = Tavlo(dir, {"--check", "t/B.BAS"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 of 1 module would change\n");
    r = Tavlo(dir, {"--diff", "t/A.BAS", "t/U.BAS"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\n-" + kMark + "  sub main\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n+" + kMark + done.substr(0, done.find('\n') + 1)), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("1 of 1 module would change, 1 error\n"));
    EXPECT_EQ(r.err, refused);
    EXPECT_TRUE(treeOf(dir) == tree) << "check and diff wrote";
  }
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backups" : "without backups");
    TempDir dir;
    plant(dir);
    const RunResult r = Tavlo(dir, backup ? Words{"--write", "--backup", "t"} : Words{"--write", "t"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "t/A.BAS\nt/sub/Z.bas\n2 of 3 modules re-indented, 1 error\n");
    EXPECT_EQ(r.err, refused);
    Files want = {{"t/A.BAS", kMark + done}, {"t/B.BAS", kMark + done}, {"t/U.BAS", Utf16(kRaw, true)},
                  {"t/sub/Z.bas", done}};
    if (backup) {
      want["t/A.BAK"] = kMark + kRaw;
      want["t/sub/Z.BAK"] = kRaw;
    }
    EXPECT_TRUE(treeOf(dir) == want) << "the tree differs";
  }
}

json Initialize() { return {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}}; }

json OpenParams(const std::string& text) {
  return {{"textDocument", {{"uri", "file:///nowhere/P.BAS"}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}};
}

json FormatParams() {
  return {{"textDocument", {{"uri", "file:///nowhere/P.BAS"}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}};
}

// The edits applied to `text`, each a range of whole lines.
std::string Apply(const std::string& text, const json& edits) {
  for (const json& edit : edits) {
    EXPECT_EQ(edit["range"]["start"]["character"], 0);
    EXPECT_EQ(edit["range"]["end"]["character"], 0);
  }
  return testing_support::ApplyEdits(text, edits);
}

TEST(ByteOrderMarkTest, TheLanguageServer) {
  LspClient client(kBinary);
  ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize())));
  // The mark comes as the character U+FEFF, in UTF-8 the mark's bytes.
  const std::string module = "  sub main\nprint 1 : x = 2\nend sub\n";
  client.Notify("textDocument/didOpen", OpenParams(kMark + module));
  std::optional<json> formatted = client.AnswerTo(client.Request("textDocument/formatting", FormatParams()));
  ASSERT_TRUE(formatted);
  const std::string want = kMark + Filtered(module);
  EXPECT_EQ(Apply(kMark + module, (*formatted)["result"]), want);
  std::optional<json> diagnostics = client.NextDiagnostics();
  ASSERT_TRUE(diagnostics);
  EXPECT_EQ((*diagnostics)["diagnostics"], json::array());
  // Formatted, it gets no edit.
  client.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///nowhere/P.BAS"}, {"version", 2}}},
                                           {"contentChanges", {{{"text", want}}}}});
  formatted = client.AnswerTo(client.Request("textDocument/formatting", FormatParams()));
  ASSERT_TRUE(formatted);
  EXPECT_EQ((*formatted)["result"], json::array());
  // UTF-16 text read by the editor as 8-bit text: "ÿþ" and the NUL bytes.
  const std::string nul(1, '\0');
  const std::string utf16 = "\xC3\xBF\xC3\xBE" "S" + nul + "U" + nul + "B" + nul + " " + nul + "a" + nul + "\n" + nul;
  client.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///nowhere/P.BAS"}, {"version", 3}}},
                                           {"contentChanges", {{{"text", utf16}}}}});
  formatted = client.AnswerTo(client.Request("textDocument/formatting", FormatParams()));
  ASSERT_TRUE(formatted);
  EXPECT_EQ((*formatted)["result"], json::array());
  diagnostics = client.NextDiagnostics();
  ASSERT_TRUE(diagnostics);
  ASSERT_EQ((*diagnostics)["diagnostics"].size(), 1u);
  EXPECT_EQ((*diagnostics)["diagnostics"][0]["message"],
            "the buffer is UTF-16 text: save it as UTF-8 or as 8-bit text");
  EXPECT_EQ((*diagnostics)["diagnostics"][0]["range"]["start"]["line"], 0);
}

}  // namespace
}  // namespace tavlo
