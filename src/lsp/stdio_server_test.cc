/*
 * Runs the whole stdio loop of the language server in memory, with no process or pipe. The tests
 * build framed JSON-RPC messages and queue them as the steps of a scripted channel, which
 * RunLanguageServer then reads from, waits on and writes to as it would with a real client. The
 * channel records the output, the standard error text, the waits and the number of reads, and the
 * tests parse the output back into messages to check it. Steps are used up strictly in order, so a
 * script also fixes where the loop has to wait and where it has to read.
 */
#include "lsp/stdio_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavlo {
namespace {

using nlohmann::json;

// The length counts the bytes of the dumped body alone, without the header or the blank line after
// it.
std::string Framed(const json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Request(int id, const std::string& method, const json& params = json::object()) {
  return Framed({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// Without an id, JSON-RPC takes the message as a notification, which gets no response.
std::string Notice(const std::string& method, const json& params = json::object()) {
  return Framed({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

std::string Open(const std::string& uri, const std::string& text) {
  return Notice("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}});
}

// The change carries no range, so by the protocol `text` replaces the whole document.
std::string Change(const std::string& uri, int version, const std::string& text) {
  return Notice("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
}

// A client played from a script: each step is bytes for a read, or what
// the next wait comes to; the script's end is the end of the input.
class ScriptedChannel : public MessageChannel {
 public:
  struct Step {
    std::string bytes;
    Wait wait = Wait::Ready;  ///< for a step of no bytes: what the wait comes to
    // Tells an interrupted read from a wait, since both are steps of no bytes.
    bool interruptRead = false;
  };
  static Step Bytes(std::string bytes) { return Step{std::move(bytes), Wait::Ready, false}; }
  static Step Waited(Wait wait) { return Step{{}, wait, false}; }
  static Step ReadInterrupted() { return Step{{}, Wait::Ready, true}; }

  // Uses up a step only when that step is a wait. Before bytes, an interrupted read or the
  // script's end it answers Ready and leaves the step in place for the Read that follows.
  Wait WaitForInput(int milliseconds) override {
    waits.push_back(milliseconds);
    outputAtWaits.push_back(output);
    if (!steps.empty() && steps.front().bytes.empty() && !steps.front().interruptRead) {
      const Wait wait = steps.front().wait;
      steps.pop_front();
      return wait;
    }
    return Wait::Ready;
  }
  // A step longer than `size` is handed out over several reads and leaves the queue only with its
  // last byte. An empty script gives 0, which the server's loop takes as the client closing its
  // end.
  long Read(char* buffer, std::size_t size) override {
    ++reads;
    if (steps.empty()) return 0;
    Step& step = steps.front();
    if (step.interruptRead) {
      steps.pop_front();
      return kInterrupted;
    }
    EXPECT_FALSE(step.bytes.empty()) << "a read where the script waits";
    const std::size_t n = std::min(size, step.bytes.size());
    std::memcpy(buffer, step.bytes.data(), n);
    step.bytes.erase(0, n);
    if (step.bytes.empty()) steps.pop_front();
    return static_cast<long>(n);
  }
  bool Write(std::string_view bytes) override {
    if (writesFail) return false;
    output.append(bytes);
    return true;
  }
  void WriteError(std::string_view bytes) override { error.append(bytes); }

  std::deque<Step> steps;
  bool writesFail = false;
  std::string output;
  std::string error;
  std::vector<int> waits;
  // The output as it stood when each wait began, in step with `waits`.
  std::vector<std::string> outputAtWaits;
  // Counts every call, also the interrupted ones and the one that finds the end.
  int reads = 0;
};

// The bodies of the framed messages in `output`, each checked against its
// Content-Length.
std::vector<json> Messages(const std::string& output) {
  std::vector<json> messages;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::string header = "Content-Length: ";
    EXPECT_EQ(output.compare(at, header.size(), header), 0) << output.substr(at);
    const std::size_t end = output.find("\r\n\r\n", at);
    // With no end of the header there is no length to step over, so the parsing cannot go on.
    // ADD_FAILURE is used since gtest's ASSERT macros need a function that returns void.
    if (end == std::string::npos) {
      ADD_FAILURE() << "an unended header: " << output.substr(at);
      break;
    }
    // For a body of 5 bytes at offset 0, the digits start at 16 and the header's end is found at
    // 17, so the body starts at 21 and the next frame at 26.
    const std::size_t length = std::stoul(output.substr(at + header.size(), end - at - header.size()));
    messages.push_back(json::parse(output.substr(end + 4, length)));
    at = end + 4 + length;
  }
  return messages;
}

std::size_t Count(const std::vector<json>& messages, const std::string& method) {
  // Responses have no "method"; the empty default keeps them out of the count.
  return std::count_if(messages.begin(), messages.end(),
                       [&](const json& m) { return m.value("method", "") == method; });
}

constexpr const char* kUri = "file:///w/P.BAS";
constexpr const char* kDiagnostics = "textDocument/publishDiagnostics";

TEST(StdioServerTest, AnswersInFramesAndEndsWhenTheClientClosesOrExits) {
  struct Case {
    std::string name;
    std::vector<std::string> input;
    int want;
  };
  const std::string initialize = Request(1, "initialize", {{"capabilities", json::object()}});
  const Case cases[] = {
      {"the input ends", {initialize}, 0},
      {"shutdown, then exit", {initialize, Request(2, "shutdown"), Notice("exit")}, 0},
      {"exit without shutdown", {initialize, Notice("exit")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedChannel channel;
    std::string all;
    for (const std::string& message : c.input) all += message;
    // Cut anywhere, across frames and headers, as a pipe may cut them.
    for (std::size_t at = 0; at < all.size(); at += 37) channel.steps.push_back(ScriptedChannel::Bytes(all.substr(at, 37)));
    EXPECT_EQ(RunLanguageServer(nullptr, channel), c.want);
    const std::vector<json> messages = Messages(channel.output);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0]["id"], 1);
    EXPECT_TRUE(messages[0]["result"].contains("capabilities"));
    // Holds for the exits too: the exit notice is complete only with the last piece, so nothing is
    // left unread.
    EXPECT_TRUE(channel.steps.empty());
    EXPECT_EQ(channel.error, "");
  }
}

TEST(StdioServerTest, DiagnosticsWaitForTheClientToBeQuietAndGoOutOnceForABurst) {
  ScriptedChannel channel;
  channel.steps = {
      ScriptedChannel::Bytes(Request(1, "initialize") + Open(kUri, "FOR i = 1 TO 3\r\n")),
      ScriptedChannel::Waited(MessageChannel::Wait::Interrupted),  // a signal: wait again
      ScriptedChannel::Bytes(Change(kUri, 2, "DO\r\n")),           // typing goes on
      ScriptedChannel::ReadInterrupted(),
      ScriptedChannel::Bytes(Change(kUri, 3, "WHILE x\r\n")),
      ScriptedChannel::Waited(MessageChannel::Wait::Quiet),
  };
  EXPECT_EQ(RunLanguageServer(nullptr, channel, 40), 0);

  // Every wait is the debounce's, and none came before a change was pending.
  ASSERT_GE(channel.waits.size(), 3u);
  for (const int wait : channel.waits) EXPECT_EQ(wait, 40);
  // Each snapshot is taken before its wait is answered, so even the one for the Quiet wait must
  // hold no diagnostics yet.
  for (const std::string& before : channel.outputAtWaits) EXPECT_EQ(Count(Messages(before), kDiagnostics), 0u);
  const std::vector<json> messages = Messages(channel.output);
  ASSERT_EQ(Count(messages, kDiagnostics), 1u);
  const json& published = messages.back();
  EXPECT_EQ(published["method"], kDiagnostics);
  EXPECT_EQ(published["params"]["version"], 3);
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u);
  // Of the three texts sent, only the last has a WHILE, so the message must come from version 3
  // and not from the FOR or DO before it.
  EXPECT_NE(published["params"]["diagnostics"][0]["message"].get<std::string>().find("WHILE"), std::string::npos);
  EXPECT_TRUE(channel.steps.empty());
}

TEST(StdioServerTest, StopsReadingOnceTheClientIsGone) {
  ScriptedChannel channel;
  channel.writesFail = true;
  channel.steps = {ScriptedChannel::Bytes(Request(1, "initialize")), ScriptedChannel::Bytes(Request(2, "shutdown"))};
  EXPECT_EQ(RunLanguageServer(nullptr, channel), 0);
  // The failed write of the first response is noticed before the loop reads again, so the shutdown
  // request stays in the script.
  EXPECT_EQ(channel.reads, 1);
  EXPECT_EQ(channel.steps.size(), 1u);
}

TEST(StdioServerTest, NamesAnUnusableConfigurationOnStandardError) {
  class BrokenConfig : public ProjectConfig {
   public:
    ConfigFound For(const std::string&) const override {
      return ConfigFound{{{"indent_size", "2"}}, "/w/.editorconfig: not a regular file"};
    }
  } config;
  ScriptedChannel channel;
  channel.steps = {ScriptedChannel::Bytes(Request(1, "initialize") + Open(kUri, "PRINT 1\r\n") + Request(2, "textDocument/formatting", {{"textDocument", {{"uri", kUri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}))};
  EXPECT_EQ(RunLanguageServer(&config, channel), 0);
  // WriteError appends, so comparing the whole text also fails if the problem is told twice.
  EXPECT_EQ(channel.error, "tavlo: /w/.editorconfig: not a regular file; it is not used\n");
}

}  // namespace
}  // namespace tavlo
