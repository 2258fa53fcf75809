// The language server as editors meet it: the real `tavlo --lsp` spoken to
// through pipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "engine/line_loop.h"
#include "lsp/editor_lines.h"
#include "lsp_client.h"
#include "module_generator.h"

namespace tavlo {
namespace {

using nlohmann::json;
using testing_support::ApplyEdits;
using testing_support::LspClient;

// OpenParams and FormatParams share this URI, so a formatting request names the document opened
// before it.
const std::string kUri = "file:///nowhere/P.BAS";

json Initialize() { return {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}}; }

json OpenParams(const std::string& text) {
  return {{"textDocument", {{"uri", kUri}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}};
}

// The expected text comes from the filter run without options, so the tabSize of 4 sent here must
// not show in the result.
json FormatParams() { return {{"textDocument", {{"uri", kUri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}; }

// What the filter makes of `module`, less its marker lines.
std::string FilterWithoutMarkers(const std::string& module) {
  // The filter is the measure for the server: both have to lay a module out alike, but for the
  // marker lines, which the edits are not to bring into a buffer.
  const testing_support::RunResult run = testing_support::RunBinary(TAVLO_BINARY, {"-"}, "/", module);
  EXPECT_EQ(run.status, 0);
  std::string out;
  for (std::string_view line : EditorLines(run.out)) {
    // The marker is compared without its line end, so it is found in LF and CR LF modules alike;
    // the lines kept go out with the end they had.
    if (WithoutLineEnd(line) != kNestingMarker) out.append(line);
  }
  return out;
}

const std::string kModule = "SUB a\r\nFOR i = 1 TO 3: PRINT i\r\nEND SUB\r\nx = 1 ' done\r\n";

TEST(LspEndToEndTest, ASessionWrittenAByteAWrite) {
  LspClient client(TAVLO_BINARY);
  // Ids 1 and 2 are written by hand and leave the client's own counter at 0. The shutdown request
  // below therefore goes out as id 1 again, which is unambiguous because the first answer with
  // that id has been taken by then.
  std::string session = LspClient::Framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Initialize()}}) +
                        LspClient::Framed({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}}) +
                        LspClient::Framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", OpenParams(kModule)}}) +
                        LspClient::Framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/formatting"}, {"params", FormatParams()}});
  // Headers and bodies are split at every possible place, so the server has to piece its input
  // together from reads that end anywhere.
  for (char c : session) ASSERT_TRUE(client.Write(std::string(1, c)));
  const std::optional<json> initialized = client.AnswerTo(1);
  ASSERT_TRUE(initialized);
  EXPECT_EQ((*initialized)["result"]["capabilities"]["positionEncoding"], "utf-16");
  const std::optional<json> formatted = client.AnswerTo(2);
  ASSERT_TRUE(formatted);
  EXPECT_EQ(ApplyEdits(kModule, (*formatted)["result"]), FilterWithoutMarkers(kModule));
  // It does not matter whether the diagnostics came before or after the formatting answer: if
  // before, AnswerTo has put them in `others`, where NextDiagnostics looks first.
  const std::optional<json> diagnostics = client.NextDiagnostics();
  ASSERT_TRUE(diagnostics);
  ASSERT_EQ((*diagnostics)["diagnostics"].size(), 2u);
  EXPECT_EQ((*diagnostics)["diagnostics"][0]["message"], "END SUB closes FOR, opened at line 2");
  EXPECT_EQ((*diagnostics)["diagnostics"][1]["message"], "SUB is never closed");
  EXPECT_EQ((*diagnostics)["diagnostics"][1]["range"]["start"]["line"], 0);
  const int shutdown = client.Request("shutdown", nullptr);
  ASSERT_TRUE(client.AnswerTo(shutdown));
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Wait(), 0);
}

TEST(LspEndToEndTest, MessagesTogetherAndBadFramesInOneWrite) {
  LspClient client(TAVLO_BINARY);
  const int initialize = client.Request("initialize", Initialize());
  ASSERT_TRUE(client.AnswerTo(initialize));
  const std::string request = LspClient::Framed({{"jsonrpc", "2.0"}, {"id", 10}, {"method", "nothing/such"}});
  // Six frames go out together: a body that is not JSON, an unknown request, a header without a
  // length, a body of 23 bytes that is not UTF-8, an unknown notification and a shutdown. The
  // server has to find the start of the next frame after each bad one.
  ASSERT_TRUE(client.Write("Content-Length: 3\r\n\r\nabc" + request +
                           "Content-Type: text/plain\r\n\r\n" +
                           "Content-Length: 23\r\n\r\n{\"text\":\"\xFF\xFE not UTF-8\"}" +
                           LspClient::Framed({{"jsonrpc", "2.0"}, {"method", "no/notification"}}) +
                           LspClient::Framed({{"jsonrpc", "2.0"}, {"id", 11}, {"method", "shutdown"}})));
  std::vector<json> answers;
  for (int i = 0; i < 4; ++i) {
    const std::optional<json> message = client.Next();
    ASSERT_TRUE(message) << i;
    answers.push_back(*message);
  }
  EXPECT_EQ(answers[0]["error"]["code"], -32700);
  // No id can be read from a body that does not parse, so the error carries null.
  EXPECT_EQ(answers[0]["id"], nullptr);
  EXPECT_EQ(answers[1]["error"]["code"], -32601);
  EXPECT_EQ(answers[1]["id"], 10);
  EXPECT_EQ(answers[2]["error"]["code"], -32700);
  EXPECT_EQ(answers[2]["error"]["message"], "unreadable message header: no Content-Length");
  EXPECT_EQ(answers[3]["error"]["code"], -32700);
  // The very next message is the answer to shutdown, which shows that the unknown notification was
  // passed over without an answer.
  EXPECT_EQ(client.Next(), (json{{"jsonrpc", "2.0"}, {"id", 11}, {"result", nullptr}}));
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Wait(), 0);
}

TEST(LspEndToEndTest, EndsAsTheClientLeaves) {
  {
    LspClient client(TAVLO_BINARY);
    client.Notify("exit", nullptr);  // without shutdown
    // Leaving by exit without a shutdown before it gives status 1; with a shutdown, as in the
    // tests above, it gives 0.
    EXPECT_EQ(client.Wait(), 1);
  }
  {
    LspClient client(TAVLO_BINARY);
    const int initialize = client.Request("initialize", Initialize());
    ASSERT_TRUE(client.AnswerTo(initialize));
    client.CloseInput();
    // The end of the input alone ends the server, with status 0 although neither shutdown nor exit
    // was sent.
    EXPECT_EQ(client.Wait(), 0);
  }
  {
    // The client stops reading; the server's next answer cannot be written.
    LspClient client(TAVLO_BINARY);
    client.CloseOutput();
    // Request and Notify drop the result of Send, so the test does not depend on whether the
    // server is still there for the second message.
    client.Request("initialize", Initialize());
    client.Notify("textDocument/didOpen", OpenParams(kModule));
    EXPECT_EQ(client.Wait(), 0);
  }
  {
    LspClient client(TAVLO_BINARY, {"--lsp", "--stdio"});
    const int initialize = client.Request("initialize", Initialize());
    ASSERT_TRUE(client.AnswerTo(initialize));
  }
  // A file name after --lsp is refused with status 2 before any serving starts, whereas --stdio
  // above is accepted.
  const testing_support::RunResult extra = testing_support::RunBinary(TAVLO_BINARY, {"--lsp", "x.bas"}, "/");
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err, "tavlo: --lsp takes no other option: tavlo --lsp\n");
}

TEST(LspEndToEndTest, FormatsADocumentOfMegabytes) {
  const std::string module =
      testing_support::GenerateModule(7, FormatSettings{}, 150000, testing_support::ModuleEnd::OpenLastAlone).source;
  ASSERT_GT(module.size(), 2u << 20);
  // JSON holds text, so the bytes that are not UTF-8 go as U+FFFD both ways.
  const std::string text = json(module).dump(-1, ' ', false, json::error_handler_t::replace);
  // `document` is the text as the server receives it, so everything below is compared with it and
  // not with `module`. The client could not send `module` itself: dump throws on invalid UTF-8
  // unless told to replace it.
  const std::string document = json::parse(text).get<std::string>();
  LspClient client(TAVLO_BINARY);
  ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize())));
  client.Notify("textDocument/didOpen", OpenParams(document));
  const std::optional<json> formatted = client.AnswerTo(client.Request("textDocument/formatting", FormatParams()));
  ASSERT_TRUE(formatted);
  // Without a Ctrl-Z, find gives npos and min turns that into the size, so the tail below is
  // empty. With one, the text from it onwards has to come back unchanged.
  const std::size_t ctrlZ = std::min(document.find('\x1A'), document.size());
  EXPECT_EQ(ApplyEdits(document, (*formatted)["result"]),
            FilterWithoutMarkers(document.substr(0, ctrlZ)) + document.substr(ctrlZ));
  // More than one edit means that the server does not answer by replacing the whole buffer in a
  // single piece.
  EXPECT_GT((*formatted)["result"].size(), 1u);
}

TEST(LspEndToEndTest, AFaultOfTheGuardReachesNoBuffer) {
  LspClient client(TAVLO_BROKEN_BINARY);
  ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize())));
  client.Notify("textDocument/didOpen", OpenParams("DO\r\nx = 1\r\nLOOP\r\n"));
  const std::optional<json> formatted = client.AnswerTo(client.Request("textDocument/formatting", FormatParams()));
  ASSERT_TRUE(formatted);
  // The formatting request still succeeds, but with an empty list of edits, so an editor applying
  // it changes nothing. The user learns of the fault from the diagnostic instead.
  EXPECT_EQ((*formatted)["result"], json::array());
  const std::optional<json> diagnostics = client.NextDiagnostics();
  ASSERT_TRUE(diagnostics);
  EXPECT_EQ((*diagnostics)["diagnostics"][0]["message"],
            "TAVLO found a fault in its own output at line 2; the buffer is unchanged");
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// A version of 60,000 arrays, one inside the other (120 KB): the server
// answers a parse error and serves on.
TEST(LspEndToEndTest, AMessageNestedTooDeepIsAnsweredAndTheServerServesOn) {
  LspClient client(TAVLO_BINARY);
  ASSERT_TRUE(client.AnswerTo(client.Request("initialize", Initialize())));
  const std::string deep = std::string(60000, '[') + "1" + std::string(60000, ']');
  // The message is put together as text, so the test itself never builds or dumps a json value
  // nested this deep.
  const std::string body = R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
                           kUri + R"(","languageId":"basic","version":)" + deep + R"(,"text":"DO\n"}}})";
  ASSERT_TRUE(client.Write("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  const std::optional<json> error = client.Next();
  ASSERT_TRUE(error);
  // didOpen is a notification and would get no answer; this error comes from the parser, which has
  // no id to give back.
  EXPECT_EQ((*error)["id"], nullptr);
  EXPECT_EQ((*error)["error"]["code"], -32700);
  // The same URI is opened again with another text. That the edits fit kModule shows that the
  // server reads on at the right byte and holds this document.
  client.Notify("textDocument/didOpen", OpenParams(kModule));
  const std::optional<json> formatted = client.AnswerTo(client.Request("textDocument/formatting", FormatParams()));
  ASSERT_TRUE(formatted);
  EXPECT_EQ(ApplyEdits(kModule, (*formatted)["result"]), FilterWithoutMarkers(kModule));
  ASSERT_TRUE(client.AnswerTo(client.Request("shutdown", nullptr)));
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Wait(), 0);
}

}  // namespace
}  // namespace tavlo
