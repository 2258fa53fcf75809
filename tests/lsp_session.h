/*
 * Drives the language server inside the test process, without pipes or message headers. Session
 * turns a call into JSON-RPC text and passes it to the server, whose replies reach MessageLog
 * through Send; Request and Published then read them from there. This relies on the server having
 * replied by the time Handle returns. The log is shared: Request empties it before sending, so
 * call Published before the next Request or the diagnostics are lost.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lsp/language_server.h"

// The language server spoken to in memory, one message at a time, as the
// tests of it and of its guard do.
namespace tavlo::testing_support {

using nlohmann::json;

class MessageLog : public MessageSink {
 public:
  // Parsing throws on text that is not JSON, so a malformed message from the server does not pass
  // unnoticed.
  void Send(std::string_view body) override { messages.push_back(json::parse(body)); }
  // The messages sent since the last call.
  std::vector<json> Take() { return std::exchange(messages, {}); }
  std::vector<json> messages;
};

class FakeEditorConfig : public EditorConfig {
 public:
  std::vector<std::pair<std::string, std::string>> PropertiesFor(const std::string& path) override {
    paths.push_back(path);
    // A path with no properties set gets an empty list; paths still records that it was asked for.
    return properties[path];
  }
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> properties;
  std::vector<std::string> paths;
};

const std::string kUri = "file:///w/P.BAS";

// A server, spoken to one message at a time.
class Session {
 public:
  // Completes the handshake, so a test starts with a server ready for documents. The answer to
  // initialize is not returned, but it stays in the log until the next Request or Take.
  explicit Session(json initializeParams = {{"capabilities", json::object()}}) : server(log, editorConfig) {
    Request("initialize", std::move(initializeParams));
    Notify("initialized", json::object());
  }
  void Raw(std::string_view body) {
    Frame frame;
    frame.body = std::string(body);
    server.Handle(frame);
  }
  // The answer to a request: its result, or its error.
  json Request(const std::string& method, json params) {
    log.Take();
    Raw(json{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method}, {"params", std::move(params)}}.dump());
    for (const json& message : log.messages) {
      // Result and error come back in the same way, so the caller tells them apart by their
      // content, such as a "code" member.
      if (message.contains("id") && message["id"] == id) return message.contains("error") ? message["error"] : message["result"];
    }
    ADD_FAILURE() << "no answer to " << method;
    return nullptr;
  }
  void Notify(const std::string& method, json params) {
    Raw(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump());
  }
  void Open(const std::string& text, const std::string& uri = kUri) {
    Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}});
  }
  void Change(const std::string& text, int version = 2) {
    // A change without a range replaces the whole text of the document.
    Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
  }
  json Format(const std::string& uri = kUri) {
    return Request("textDocument/formatting",
                   {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
  }
  // The diagnostics published: uri to the messages "LINE:START-END message".
  std::map<std::string, std::vector<std::string>> Published() {
    std::map<std::string, std::vector<std::string>> published;
    for (const json& message : log.Take()) {
      if (message.value("method", "") != "textDocument/publishDiagnostics") continue;
      std::vector<std::string>& list = published[message["params"]["uri"]];
      // A later publication for a uri replaces the earlier one. A uri whose diagnostics were
      // withdrawn therefore stays in the map with an empty list, unlike one never published.
      list.clear();
      for (const json& d : message["params"]["diagnostics"]) {
        EXPECT_EQ(d["severity"], 1);
        EXPECT_EQ(d["source"], "tavlo");
        // Lines and characters count from 0, so a range over the first 7 characters of the third
        // line gives "2:0-7 ". The end's line is left out.
        list.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                       std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
                       std::to_string(d["range"]["end"]["character"].get<int>()) + " " +
                       d["message"].get<std::string>());
      }
    }
    return published;
  }

  // The log and the configuration must stand before server: its constructor is given both, and
  // members are built in this order and destroyed in reverse.
  MessageLog log;
  FakeEditorConfig editorConfig;
  LanguageServer server;
  int id = 0;
};

}  // namespace tavlo::testing_support
