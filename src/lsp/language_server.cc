#include "lsp/language_server.h"

#include <new>
#include <utility>

#include "lsp/server_messages.h"

// The dispatcher of the language server: each message read, told apart as
// a request or a notification, handed to its handler
// (language_server_handlers.cc), and any failure of the handling answered
// here, at the request's boundary.

namespace tavlo {

using namespace server_messages;

LanguageServer::LanguageServer(MessageSink& out, EditorConfig& editorConfig, std::size_t maxOutput)
    : out_(out), editorConfig_(editorConfig), maxOutput_(maxOutput) {}

void LanguageServer::Send(const json& message) {
  // Text that is not UTF-8 cannot stand in JSON; such bytes go out as
  // U+FFFD rather than stopping the server.
  out_.Send(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void LanguageServer::Answer(const json& id, json result) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// `id` is null where the request's own id could not be read or is not valid.
void LanguageServer::Fail(const json& id, int code, const std::string& message) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void LanguageServer::Handle(const Frame& frame) {
  if (frame.kind == Frame::Kind::BadHeader) {
    Fail(nullptr, kParseError, "unreadable message header: " + frame.problem);
    return;
  }
  HandleMessage(frame.body);
}

void LanguageServer::HandleMessage(std::string_view body) {
  // Values are copied, compared and written out by recursion, so a value
  // nested deeper than any message of the protocol is dropped as it is
  // read (the parser itself keeps its own stack): nothing deeper than
  // kMaxMessageDepth ever stands in a value of the server.
  bool tooDeep = false;
  const json message = json::parse(
      body,
      [&tooDeep](int depth, json::parse_event_t event, const json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxMessageDepth) {
          tooDeep = true;
          return false;
        }
        return true;
      },
      false);
  if (message.is_discarded()) {
    // The id of a message that is not JSON cannot be known.
    Fail(nullptr, kParseError, "the message is not JSON");
    return;
  }
  const std::string deep = "the message is nested deeper than " + std::to_string(kMaxMessageDepth) + " levels";
  if (!message.is_object()) {
    Fail(nullptr, tooDeep ? kParseError : kInvalidRequest, tooDeep ? deep : "a message must be a JSON object");
    return;
  }
  const auto idMember = message.find("id");
  const bool hasId = idMember != message.end();
  const bool goodId = hasId && (idMember->is_number_integer() || idMember->is_string());
  if (tooDeep) {
    // A request whose id was read is answered with it; of anything else
    // the id cannot be known, as of a message that is not JSON.
    const bool request = goodId && message.contains("method");
    Fail(request ? *idMember : json(nullptr), request ? kInvalidParams : kParseError, deep);
    return;
  }
  const auto methodMember = message.find("method");
  if (methodMember == message.end() || !methodMember->is_string()) {
    // A response to a request of ours; the server sends none, so it is
    // dropped. Anything else is no request.
    if (hasId && (message.contains("result") || message.contains("error"))) return;
    Fail(goodId ? *idMember : json(nullptr), kInvalidRequest, "a message needs a method");
    return;
  }
  const std::string& method = methodMember->get_ref<const std::string&>();
  const json noParams = json::object();
  const auto paramsMember = message.find("params");
  const json& params = paramsMember == message.end() ? noParams : *paramsMember;
  if (hasId && !goodId) {
    Fail(nullptr, kInvalidRequest, "a request id must be a number or a string");
    return;
  }
  if (hasId) {
    HandleRequest(*idMember, method, params);
  } else {
    HandleNotification(method, params);
  }
}

// The result is built before Answer is entered, so when Initialize or Formatting throws, no answer
// has gone out yet and the catch blocks send the error instead. The shutdown test stands first, so
// even initialize is refused afterwards.
void LanguageServer::HandleRequest(const json& id, const std::string& method, const json& params) {
  if (shutDown_) {
    Fail(id, kInvalidRequest, "the server is shutting down");
    return;
  }
  if (!initialized_ && method != "initialize") {
    Fail(id, kServerNotInitialized, "initialize comes first");
    return;
  }
  try {
    if (method == "initialize") {
      if (initialized_) {
        Fail(id, kInvalidRequest, "initialize came twice");
        return;
      }
      Answer(id, Initialize(params));
    } else if (method == "textDocument/formatting") {
      Answer(id, Formatting(params, false));
    } else if (method == "textDocument/rangeFormatting") {
      Answer(id, Formatting(params, true));
    } else if (method == "shutdown") {
      // Also decides exitStatus: a shutdown refused before initialize does not get here, and the
      // status stays 1.
      shutDown_ = true;
      Answer(id, nullptr);
    } else {
      Fail(id, kMethodNotFound, "no method " + method);
    }
  } catch (const BadParams& bad) {
    Fail(id, kInvalidParams, bad.message);
  } catch (const RequestFailed& failed) {
    Fail(id, kRequestFailed, failed.message);
  } catch (const json::exception& error) {
    Fail(id, kInvalidParams, error.what());
  } catch (const std::bad_alloc&) {
    Fail(id, kInternalError, "out of memory");
  }
}

void LanguageServer::HandleNotification(const std::string& method, const json& params) {
  // Taken before the state test below, so a client can end the server without initialize or after
  // shutdown. This sets a flag that the caller has to look at through exited().
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutDown_) return;
  // A notification cannot be answered: one that cannot be read is dropped.
  try {
    if (method == "textDocument/didOpen") {
      DidOpen(params);
    } else if (method == "textDocument/didChange") {
      DidChange(params);
    } else if (method == "textDocument/didClose") {
      DidClose(params);
    } else if (method == "workspace/didChangeConfiguration") {
      // The new settings replace the old ones as a whole; a value the client gave before and
      // leaves out now is gone.
      if (params.is_object() && params.contains("settings")) clientSettings_ = SettingsFromClient(params["settings"]);
      // The texts are the same, but other settings can give other problems. FormatOf compares the
      // settings and runs again where they differ.
      for (const auto& entry : documents_) pending_.insert(entry.first);
    }
  } catch (const BadParams&) {
  } catch (const json::exception&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace tavlo
