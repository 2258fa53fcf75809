/*
 * Feeds whole JSON-RPC messages to a LanguageServer and compares the JSON it sends back, down to
 * positions and error codes. The server's output gathers in a log, and log.Take() empties it, so
 * that a later count covers just the step under test. Session wraps a server that is already
 * initialized; tests of the time before that build their own. Its Format gives the edits or the
 * error object, and its Published gives the problems last sent for each uri as "line:start-end
 * message", with lines and characters from 0.
 */
#include "lsp/language_server.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lsp_session.h"

namespace tavlo {
namespace {

using nlohmann::json;

using testing_support::FakeEditorConfig;
using testing_support::kUri;
using testing_support::MessageLog;
using testing_support::Session;

json Edit(int line, int character, int endLine, int endCharacter, const std::string& text) {
  return {{"range",
           {{"start", {{"line", line}, {"character", character}}}, {"end", {{"line", endLine}, {"character", endCharacter}}}}},
          {"newText", text}};
}

TEST(LanguageServerTest, SaysWhatItCanDoAndTakesUtf8WhenOffered) {
  struct Case {
    json capabilities;
    std::string want;
  };
  // The order of the list plays no part, and an offer without UTF-8 falls back to UTF-16. In the
  // last case a plain string stands where the list belongs; it is passed over, not answered with
  // an error.
  const Case cases[] = {
      {json::object(), "utf-16"},
      {{{"general", {{"positionEncodings", {"utf-32", "utf-8", "utf-16"}}}}}, "utf-8"},
      {{{"general", {{"positionEncodings", {"utf-32"}}}}}, "utf-16"},
      {{{"general", {{"positionEncodings", "utf-8"}}}}, "utf-16"},
  };
  for (const Case& c : cases) {
    MessageLog log;
    FakeEditorConfig editorConfig;
    // Each case needs a new server, since initialize is refused the second time.
    LanguageServer server(log, editorConfig);
    Frame frame;
    frame.body = json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", c.capabilities}}}}.dump();
    server.Handle(frame);
    ASSERT_EQ(log.messages.size(), 1u);
    const json& capabilities = log.messages[0]["result"]["capabilities"];
    EXPECT_EQ(capabilities["positionEncoding"], c.want);
    EXPECT_EQ(capabilities["textDocumentSync"], (json{{"openClose", true}, {"change", 1}}));
    EXPECT_EQ(capabilities["documentFormattingProvider"], true);
    EXPECT_EQ(capabilities["documentRangeFormattingProvider"], true);
  }
}

TEST(LanguageServerTest, AnswersWhatItCannotDoWithAnError) {
  struct Case {
    std::string body;
    json want;  // the whole answer; null for none
  };
  // A notification or a stray response gets no answer even when nothing handles it, while a
  // request gets an error with its own id. Where no usable id can be read, the id is null. The
  // shutdown with the id [1] must also have no effect, or the requests after it would be refused
  // as coming after a shutdown.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{}})",
       {{"jsonrpc", "2.0"}, {"id", 7}, {"error", {{"code", -32601}, {"message", "no method textDocument/hover"}}}}},
      {R"({"jsonrpc":"2.0","method":"$/setTrace","params":{"value":"off"}})", nullptr},
      {R"({"jsonrpc":"2.0","method":"textDocument/didSave","params":{}})", nullptr},
      {R"({"jsonrpc":"2.0","id":3,"result":null})", nullptr},
      {R"({"jsonrpc":"2.0","id":3,"method":)",
       {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "the message is not JSON"}}}}},
      {"[1,2]", {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32600}, {"message", "a message must be a JSON object"}}}}},
      {R"({"jsonrpc":"2.0","id":"x"})",
       {{"jsonrpc", "2.0"}, {"id", "x"}, {"error", {{"code", -32600}, {"message", "a message needs a method"}}}}},
      {R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})",
       {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32600}, {"message", "a request id must be a number or a string"}}}}},
      {R"({"jsonrpc":"2.0","id":4,"method":"textDocument/formatting","params":{"textDocument":{"uri":"file:///none.bas"}}})",
       {{"jsonrpc", "2.0"}, {"id", 4}, {"error", {{"code", -32602}, {"message", "file:///none.bas is not open"}}}}},
      {R"({"jsonrpc":"2.0","id":5,"method":"textDocument/formatting","params":{"textDocument":{}}})",
       {{"jsonrpc", "2.0"}, {"id", 5}, {"error", {{"code", -32602}, {"message", "\"uri\" is missing"}}}}},
      {R"({"jsonrpc":"2.0","id":6,"method":"textDocument/rangeFormatting","params":{"textDocument":{"uri":"file:///w/P.BAS"},"range":{"start":{"line":-1,"character":0},"end":{"line":0,"character":0}}}})",
       {{"jsonrpc", "2.0"}, {"id", 6}, {"error", {{"code", -32602}, {"message", "\"line\" is not a number of 0 or more"}}}}},
      {R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{}})",
       {{"jsonrpc", "2.0"}, {"id", 8}, {"error", {{"code", -32600}, {"message", "initialize came twice"}}}}},
      {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///none.bas"},"contentChanges":[{"text":"x"}]}})",
       nullptr},
  };
  Session session;
  // The rangeFormatting case needs this buffer: Formatting looks for the document before it reads
  // the range, so without it the error would be about the buffer and not about the line of -1.
  session.Open("x = 1\n");
  session.log.Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    session.Raw(c.body);
    const std::vector<json> sent = session.log.Take();
    if (c.want.is_null()) {
      EXPECT_EQ(sent, std::vector<json>{});
    } else {
      EXPECT_EQ(sent, std::vector<json>{c.want});
    }
  }
  EXPECT_FALSE(session.server.exited());
}

// The status depends on a shutdown that was accepted, not on one that was merely sent. The first
// server refuses it for want of initialize and so ends with 1; the second accepts it and ends with
// 0.
TEST(LanguageServerTest, EndsWithTheStatusOfTheProtocol) {
  {
    MessageLog log;
    FakeEditorConfig editorConfig;
    LanguageServer server(log, editorConfig);
    Frame frame;
    frame.body = R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})";
    server.Handle(frame);
    EXPECT_EQ(log.messages.at(0)["error"]["code"], -32002);  // initialize comes first
    frame.body = R"({"jsonrpc":"2.0","method":"exit"})";
    server.Handle(frame);
    EXPECT_TRUE(server.exited());
    EXPECT_EQ(server.exitStatus(), 1);
  }
  Session session;
  EXPECT_EQ(session.Request("shutdown", nullptr), nullptr);
  // Between shutdown and exit a request is still answered, but with an error.
  EXPECT_EQ(session.Format()["code"], -32600);  // after shutdown
  session.Notify("exit", nullptr);
  EXPECT_TRUE(session.server.exited());
  EXPECT_EQ(session.server.exitStatus(), 0);
}

// An edit covers a run of lines that differ and leaves out those already right. With the default
// settings a statement outside any block stands after 8 blanks and a level is 3 wide, so a NEXT
// with no FOR before it comes out at 5.
TEST(LanguageServerTest, FormatsWithTheSmallestEdits) {
  struct Case {
    std::string text;
    json want;
  };
  // In the text of three lines x, y and z only y is in place, which gives two edits around it. In
  // the PRINT case the last line is 11 units long: 7 up to the first quote, 1 for the accented
  // letter, 2 for the emoji and 1 for the closing quote. Its new text ends in "\r\n", the line end
  // of the line before.
  const Case cases[] = {
      {"", json::array()},
      {"        x = 1\n", json::array()},
      {"        x = 1\nFOR i = 1 TO 2\n           y\n        NEXT\n",
       json::array({Edit(1, 0, 2, 0, "        FOR i = 1 TO 2\n")})},
      {"x = 1\n        y\nz\n", json::array({Edit(0, 0, 1, 0, "        x = 1\n"), Edit(2, 0, 3, 0, "        z\n")})},
      // The end of a last line without a line end, counted in UTF-16.
      {"        a\r\nPRINT \"\xC3\xA9\xF0\x9F\x98\x80\"", json::array({Edit(1, 0, 1, 11, "        PRINT \"\xC3\xA9\xF0\x9F\x98\x80\"\r\n")})},
      // The marker lines are not written; old ones are taken away.
      {"NEXT\n" + std::string(kNestingMarker) + "\n        x\n", json::array({Edit(0, 0, 2, 0, "     NEXT\n")})},
      {"DO\n", json::array({Edit(0, 0, 1, 0, "        DO\n")})},
  };
  Session session;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Opening the same uri again replaces the text, so one session serves all the cases.
    session.Open(c.text);
    EXPECT_EQ(session.Format(), c.want);
  }
}

// The edits of a range are cut from a run over the whole buffer, so a line in the middle still
// gets the indent of the blocks around it: NEXT alone comes out at 11 blanks, inside the SUB.
TEST(LanguageServerTest, FormatsARange) {
  Session session;
  session.Open("SUB a\nFOR i = 1 TO 2: PRINT i\nNEXT\nEND SUB\n");
  // Sends the range as given and returns the edits, or the error object when the request is
  // refused.
  auto range = [&](int line, int character, int endLine, int endCharacter) {
    return session.Request("textDocument/rangeFormatting",
                           {{"textDocument", {{"uri", kUri}}},
                            {"range",
                             {{"start", {{"line", line}, {"character", character}}},
                              {"end", {{"line", endLine}, {"character", endCharacter}}}}}});
  };
  EXPECT_EQ(range(2, 1, 2, 3), (json::array({Edit(2, 0, 3, 0, "           NEXT\n")})));
  // A range that ends at the start of a line leaves that line out.
  EXPECT_EQ(range(1, 0, 2, 0), (json::array({Edit(1, 0, 2, 0, "           FOR i = 1 TO 2\n              PRINT i\n")})));
  // A bare cursor, with start and end the same, still formats its line.
  EXPECT_EQ(range(3, 2, 3, 2), (json::array({Edit(3, 0, 4, 0, "        END SUB\n")})));
  // Lines behind the end of the buffer give no edits, not an error.
  EXPECT_EQ(range(9, 0, 12, 0), json::array());
  // One line here ends in "\n" and the others in "\r\n". A range of such a buffer is refused with
  // -32803, the protocol's code for a failed request.
  session.Open("a\r\nb\nc\r\n");
  EXPECT_EQ(range(0, 0, 0, 1)["code"], -32803);
}

TEST(LanguageServerTest, PublishesDiagnosticsOnceForABurstAndClearsThem) {
  Session session;
  session.Open("SUB a\n  FOR i = 1 TO 2\nEND SUB\n");
  EXPECT_TRUE(session.server.DiagnosticsPending());
  EXPECT_EQ(session.Published(), (std::map<std::string, std::vector<std::string>>{}));  // not before the quiet
  // This text has a NEXT too many and the following one does not. The single message expected
  // below carries version 3, which shows that the text between was not run.
  session.Change("SUB a\n  FOR i = 1 TO 2\nEND SUB\nNEXT\n", 2);
  session.Change("SUB a\n  FOR i = 1 TO 2\nEND SUB\n", 3);
  session.log.Take();
  session.server.PublishDiagnostics();
  ASSERT_EQ(session.log.messages.size(), 1u);
  EXPECT_EQ(session.log.messages[0]["params"]["version"], 3);
  EXPECT_EQ(session.Published()[kUri],
            (std::vector<std::string>{"2:0-7 END SUB closes FOR, opened at line 2", "0:0-5 SUB is never closed"}));
  EXPECT_FALSE(session.server.DiagnosticsPending());
  // With the fault gone an empty list must be sent, as the client would otherwise go on showing
  // the old underlines.
  session.Change("SUB a\n  FOR i = 1 TO 2\n  NEXT\nEND SUB\n", 4);
  session.server.PublishDiagnostics();
  EXPECT_EQ(session.Published()[kUri], std::vector<std::string>{});
  // Closing sends an empty list even though the last one was empty as well, and without a version.
  session.Notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  const std::vector<json> sent = session.log.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["params"], (json{{"uri", kUri}, {"diagnostics", json::array()}}));
  // The text is gone with the close, so a format request now fails as for a buffer that was not
  // opened.
  EXPECT_EQ(session.Format()["code"], -32602);
}

// The byte order mark that opens a buffer is no part of its first line's
// text for the layout: the edits keep it, a buffer formatted but for it
// gets none, and the underline on its first line starts at the text after
// it. A buffer that begins with the UTF-16 mark (as an editor that read the
// file as 8-bit text shows it) gets no edit and one diagnostic.
TEST(LanguageServerTest, ByteOrderMarks) {
  const std::string mark = "\xEF\xBB\xBF";
  // An empty offer leaves UTF-16, where the mark is one unit; in UTF-8 it is three bytes. With the
  // two blanks after it, the text starts at 3 or at 5.
  for (const auto& [encodings, start] : {std::pair<json, int>{json::array(), 3}, {{"utf-8"}, 5}}) {
    Session session(json{{"capabilities", {{"general", {{"positionEncodings", encodings}}}}}});
    session.Open(mark + "  sub main\nprint 1\nend sub\n");
    EXPECT_EQ(session.Format(),
              (json::array({Edit(0, 0, 3, 0, mark + "        sub main\n           print 1\n        end sub\n")})));
    // The layout is right once the mark is set aside. If the mark counted as text, this buffer
    // would get an edit.
    session.Open(mark + "        SUB a\n        END SUB\n");
    EXPECT_EQ(session.Format(), json::array());
    EXPECT_EQ(session.Published()[kUri], std::vector<std::string>{});
    session.Open(mark + "  FOR i = 1 TO 2\n");
    // Called for what it sends on the side: a format request publishes the diagnostics of its run,
    // so PublishDiagnostics is not needed here.
    session.Format();
    // "FOR i = 1 TO 2" is 14 characters long, all ASCII, so its length is the same in both
    // encodings.
    const int end = start + 14;
    EXPECT_EQ(session.Published()[kUri],
              std::vector<std::string>{"0:" + std::to_string(start) + "-" + std::to_string(end) + " FOR is never closed"});
  }
  // Made by count, because a zero byte within a literal would end the text when it is turned into
  // a std::string.
  const std::string nul(1, '\0');
  // The mark in both byte orders, each of its two bytes having become a character of its own, with
  // zero bytes between the letters.
  for (const std::string& text : {"\xC3\xBF\xC3\xBE" "S" + nul + "U" + nul + "B" + nul + "\n" + nul,
                                  "\xC3\xBE\xC3\xBF" + nul + "x"}) {
    Session session;
    session.Open(text);
    EXPECT_EQ(session.Format(), json::array());
    const std::vector<std::string> published = session.Published()[kUri];
    ASSERT_EQ(published.size(), 1u);
    // Only the end is compared, which leaves open where the underline stands.
    EXPECT_TRUE(published[0].ends_with(" the buffer is UTF-16 text: save it as UTF-8 or as 8-bit text")) << published[0];
  }
}

// The change must start right behind the emoji: "P " is 2 and the emoji 2 more in UTF-16 or 4 more
// in UTF-8, so 4 or 6. Counting in the wrong encoding would cut the text elsewhere.
TEST(LanguageServerTest, AppliesChangesOfARangeInTheClientsEncoding) {
  for (const auto& [encodings, character] : {std::pair<json, int>{json::array(), 4}, {{"utf-8"}, 6}}) {
    Session session(json{{"capabilities", {{"general", {{"positionEncodings", encodings}}}}}});
    session.Open("P \xF0\x9F\x98\x80 = 1\n");  // the emoji is two UTF-16 units and four bytes
    // The end at character 99 lies behind the line's text and is taken as its end. The line end
    // itself stays, so the new text makes two lines: the first with the x after the emoji, then
    // NEXT.
    session.Notify("textDocument/didChange",
                   {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                    {"contentChanges",
                     {{{"range", {{"start", {{"line", 0}, {"character", character}}}, {"end", {{"line", 0}, {"character", 99}}}}},
                       {"text", "x\nNEXT"}}}}});
    EXPECT_EQ(session.Format(), (json::array({Edit(0, 0, 2, 0, "        P \xF0\x9F\x98\x80x\n     NEXT\n")})));
  }
}

// What the client sets wins over EditorConfig, which fills in the rest. A statement outside any
// block stands at the first tab plus one indent. At first the client's 2 and the file's
// indent_size of 4 give 6 blanks, and 10 within the loop.
TEST(LanguageServerTest, TakesSettingsFromTheClientThenEditorConfig) {
  Session session(json{{"capabilities", json::object()}, {"initializationOptions", {{"firstTab", 2}}}});
  session.editorConfig.properties["/w/P.BAS"] = {{"indent_size", "4"}, {"tavlo_first_tab", "9"}};
  session.Open("DO\nx\nLOOP\n");
  EXPECT_EQ(session.Format(), (json::array({Edit(0, 0, 3, 0, "      DO\n          x\n      LOOP\n")})));
  // New settings replace the client's earlier ones as a whole. The firstTab of 2 is gone, so the
  // file's 9 counts, and with the client's indent of 1 the loop stands at 10 and its body at 11.
  session.Notify("workspace/didChangeConfiguration", {{"settings", {{"tavlo", {{"indent", 1}}}}}});
  EXPECT_EQ(session.Format(), (json::array({Edit(0, 0, 3, 0, "          DO\n           x\n          LOOP\n")})));
  session.Open("x\n", "untitled:Untitled-1");
  // With no file there is no EditorConfig: the default first tab of 5 and the client's indent of 1
  // give 6.
  EXPECT_EQ(session.Format("untitled:Untitled-1"), (json::array({Edit(0, 0, 1, 0, "      x\n")})));
  // One lookup for each format of the file. Opening a buffer makes none, and neither does the
  // untitled one.
  EXPECT_EQ(session.editorConfig.paths, (std::vector<std::string>{"/w/P.BAS", "/w/P.BAS"}));
}

TEST(LanguageServerTest, ReadsTheDocumentInTheDialectOfItsSettings) {
  // ENDIF in one word closes only in the newer dialects.
  const std::string module = "IF x THEN\nx = 1\nENDIF\n";
  struct Case {
    json options;
    std::vector<std::string> published;
  };
  // A dialect name that is not known gives the same result as no name at all. The underline ends
  // at 9, the length of "IF x THEN".
  const Case cases[] = {
      {json::object(), {"0:0-9 IF is never closed"}},
      {{{"dialect", "fb"}}, {}},
      {{{"dialect", "qb64"}}, {}},
      {{{"dialect", "no such"}}, {"0:0-9 IF is never closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.dump());
    Session session(json{{"capabilities", json::object()}, {"initializationOptions", c.options}});
    session.Open(module);
    session.log.Take();
    session.server.PublishDiagnostics();
    EXPECT_EQ(session.Published()[kUri], c.published);
  }
}

// Branches that each close the loop opened before them are no error; those
// that end at different levels are underlined once, on the #endif.
TEST(LanguageServerTest, UnderlinesBranchesThatEndAtDifferentLevelsAtTheirEnd) {
  Session session(json{{"capabilities", json::object()}, {"initializationOptions", {{"dialect", "fb"}}}});
  session.Open("Do\n  #if A\n  Loop Until x\n  #else\n  Loop Until y\n  #endif\n#ifdef B\nIf a Then\n#else\n  #endif\n");
  session.log.Take();
  session.server.PublishDiagnostics();
  EXPECT_EQ(session.Published()[kUri],
            (std::vector<std::string>{"9:2-8 the branches of #IFDEF at line 7 end at different levels",
                                      "7:0-9 IF is never closed"}));
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// `levels` arrays, one inside the other, around `inner`, as text: no JSON
// value of the test holds them.
std::string Nested(std::size_t levels, const std::string& inner = "1") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The version goes in as raw text, so a case can put any JSON there, however deep. The "\n" in the
// text stays an escape for the JSON reader, as this is a raw literal.
std::string OpenBody(const std::string& version, const std::string& uri = kUri) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
         R"(","languageId":"basic","version":)" + version + R"(,"text":"DO\n"}}})";
}

// A value nested deeper than kMaxMessageDepth, at any place of a message
// and as deep as a client can send it (a stack of recursion would not
// hold 60,000 levels), is answered with an error; the server serves on.
// Inside a string brackets are no nesting.
TEST(LanguageServerTest, AMessageNestedTooDeepIsAnsweredAndTheServerServesOn) {
  // The version of didOpen stands inside three objects: 61 arrays are
  // the deepest a message may hold there.
  static_assert(kMaxMessageDepth == 64);
  struct Case {
    std::string name;
    std::string body;
    json answer;  // the error sent, or null for none
    bool opened;  // the buffer is open afterwards
  };
  const std::string deep = "the message is nested deeper than 64 levels";
  // The message, params and textDocument are three levels, so 61 arrays reach 64 and 62 reach 65.
  // The request is answered under its own id with -32602; the others that fail get a null id and
  // -32700. In the last case each bracket follows an escaped quote or another bracket, so a reader
  // that took \" for the end of the string would count them as nesting.
  const Case cases[] = {
      {"60,000 arrays as the version of didOpen", OpenBody(Nested(60000)),
       {{"id", nullptr}, {"code", -32700}, {"message", deep}}, false},
      {"62 arrays as the version", OpenBody(Nested(62)), {{"id", nullptr}, {"code", -32700}, {"message", deep}}, false},
      {"61 arrays as the version", OpenBody(Nested(61)), nullptr, true},
      {"60,000 objects in a request",
       R"({"jsonrpc":"2.0","id":7,"method":"textDocument/formatting","params":{"textDocument":{"uri":")" + kUri +
           R"("},"options":)" + [] {
             std::string text;
             for (int i = 0; i < 60000; ++i) text += R"({"a":)";
             return text + "1" + std::string(60000, '}');
           }() + "}}",
       {{"id", 7}, {"code", -32602}, {"message", deep}}, false},
      {"60,000 arrays alone", Nested(60000), {{"id", nullptr}, {"code", -32700}, {"message", deep}}, false},
      {"brackets in a string",
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + kUri +
           R"(","version":1,"text":")" + Nested(60000, "\\\"") + R"("}}})",
       nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so that the buffer can be open only through the message under
    // test.
    Session session;
    session.log.Take();
    session.Raw(c.body);
    const std::vector<json> sent = session.log.Take();
    if (c.answer.is_null()) {
      // The text after << is evaluated only when the check fails, and then `sent` has a first
      // element to show.
      EXPECT_TRUE(sent.empty()) << sent.front().dump();
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0]["id"], c.answer["id"]);
      EXPECT_EQ(sent[0]["error"]["code"], c.answer["code"]);
      EXPECT_EQ(sent[0]["error"]["message"], c.answer["message"]);
    }
    // It serves on: the buffer is open or not, as the message said.
    const json formatted = session.Format();
    // Edits come as an array and an error as an object, so the type alone tells whether the buffer
    // is open.
    EXPECT_EQ(formatted.is_array(), c.opened) << formatted.dump();
  }
}

// Only a whole-number version is kept, and published with the diagnostics.
TEST(LanguageServerTest, KeepsTheVersionOnlyWhenItIsAWholeNumber) {
  // A version of another kind does not spoil the message: the buffer is opened and its diagnostics
  // go out, just without a version.
  const std::pair<std::string, json> cases[] = {
      {"3", 3}, {"[3]", nullptr}, {R"("3")", nullptr}, {"3.5", nullptr}, {R"({"v":3})", nullptr}, {"null", nullptr},
  };
  for (const auto& [version, published] : cases) {
    SCOPED_TRACE(version);
    Session session;
    session.Raw(OpenBody(version));
    session.log.Take();
    session.server.PublishDiagnostics();
    const std::vector<json> sent = session.log.Take();
    ASSERT_EQ(sent.size(), 1u);
    const json& params = sent[0]["params"];
    // The key is looked for first, because operator[] on a const json must not be given a key that
    // is missing.
    EXPECT_EQ(params.contains("version") ? params["version"] : json(nullptr), published);
  }
}

// A FreeBASIC record of bit fields with a UNION and a TYPE with no name in
// it, re-indented already: in its dialect no edit and no underline; read as
// QuickBASIC its END TYPE closes no block.
TEST(LanguageServerTest, FreeBasicRecordsNeedNoEdit) {
  // Each block is 3 blanks further in than the one around it, from 8 for the outer Type to 17 for
  // the bit fields.
  const std::string module =
      "        Type T\n           Union\n              whole As ULong\n              Type\n"
      "                 lo : 16 As ULong\n                 As ULong hi : 8, top : 8\n              End Type\n"
      "           End Union\n        End Type\n";
  Session fb(json{{"capabilities", json::object()}, {"initializationOptions", {{"dialect", "fb"}}}});
  fb.Open(module);
  fb.log.Take();
  fb.server.PublishDiagnostics();
  EXPECT_EQ(fb.Published()[kUri], std::vector<std::string>{});
  EXPECT_EQ(fb.Format(), json::array());
  Session qb(json{{"capabilities", json::object()}});
  qb.Open(module);
  qb.log.Take();
  qb.server.PublishDiagnostics();
  // Only that something is reported and changed is checked, so the wording and the layout for this
  // dialect are left open.
  EXPECT_FALSE(qb.Published()[kUri].empty());
  EXPECT_NE(qb.Format(), json::array());
}

}  // namespace
}  // namespace tavlo
