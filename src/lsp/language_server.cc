#include "lsp/language_server.h"

#include "engine/line_reader.h"
#include "format/dialect.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tavlo {
namespace {

using nlohmann::json;

// The error codes of JSON-RPC and of the protocol.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

constexpr int kSeverityError = 1;

// Parameters that are not what the method takes; answered with
// kInvalidParams and the message.
struct BadParams {
  std::string message;
};

// A request that was understood but cannot be done.
struct RequestFailed {
  std::string message;
};

const json& Member(const json& object, const char* name) {
  if (!object.is_object()) throw BadParams{"an object was expected"};
  const auto found = object.find(name);
  if (found == object.end()) throw BadParams{std::string("\"") + name + "\" is missing"};
  return *found;
}

const std::string& StringMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_string()) throw BadParams{std::string("\"") + name + "\" is not a string"};
  return value.get_ref<const std::string&>();
}

std::size_t IndexMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_number_unsigned()) {
    throw BadParams{std::string("\"") + name + "\" is not a number of 0 or more"};
  }
  return static_cast<std::size_t>(value.get<std::uint64_t>());
}

// The version of a buffer, kept only when it is a whole number, as the
// protocol has it: anything else is never published.
std::optional<json> VersionOf(const json& item) {
  const auto version = item.find("version");
  if (version == item.end() || !version->is_number_integer()) return std::nullopt;
  return *version;
}

struct LinePosition {
  std::size_t line;
  std::size_t character;
};

LinePosition PositionMember(const json& object, const char* name) {
  const json& position = Member(object, name);
  return {IndexMember(position, "line"), IndexMember(position, "character")};
}

const std::string& UriOf(const json& params) { return StringMember(Member(params, "textDocument"), "uri"); }

// The byte offset in `text` of a position; a line past the end is the end
// of the text, a character past its line's end is that end.
std::size_t OffsetOf(std::string_view text, LinePosition position, PositionEncoding encoding) {
  const std::vector<std::string_view> lines = EditorLines(text);
  if (position.line >= lines.size()) return text.size();
  const std::string_view line = lines[position.line];
  const std::size_t start = static_cast<std::size_t>(line.data() - text.data());
  return start + ByteOffset(WithoutLineEnd(line), position.character, encoding);
}

}  // namespace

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
      if (params.is_object() && params.contains("settings")) clientSettings_ = SettingsFromClient(params["settings"]);
      for (const auto& entry : documents_) pending_.insert(entry.first);
    }
  } catch (const BadParams&) {
  } catch (const json::exception&) {
  } catch (const std::bad_alloc&) {
  }
}

json LanguageServer::Initialize(const json& params) {
  if (params.is_object()) {
    const json* encodings = nullptr;
    if (const auto capabilities = params.find("capabilities");
        capabilities != params.end() && capabilities->is_object()) {
      if (const auto general = capabilities->find("general"); general != capabilities->end() && general->is_object()) {
        if (const auto found = general->find("positionEncodings"); found != general->end()) encodings = &*found;
      }
    }
    if (encodings != nullptr && encodings->is_array()) {
      for (const json& encoding : *encodings) {
        if (encoding == "utf-8") encoding_ = PositionEncoding::Utf8;
      }
    }
    if (const auto options = params.find("initializationOptions"); options != params.end()) {
      clientSettings_ = SettingsFromClient(*options);
    }
  }
  initialized_ = true;
  return json{{"capabilities",
               {{"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
                {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
                {"documentFormattingProvider", true},
                {"documentRangeFormattingProvider", true}}},
              {"serverInfo", {{"name", "tavlo"}, {"version", TAVLO_VERSION}}}};
}

void LanguageServer::DidOpen(const json& params) {
  const json& item = Member(params, "textDocument");
  const std::string& uri = StringMember(item, "uri");
  const std::string& text = StringMember(item, "text");
  Document& document = documents_[uri];
  document.text = text;
  ++document.generation;
  document.format.reset();
  document.version = VersionOf(item);
  pending_.insert(uri);
}

void LanguageServer::DidChange(const json& params) {
  const json& item = Member(params, "textDocument");
  const auto found = documents_.find(StringMember(item, "uri"));
  if (found == documents_.end()) return;  // a buffer never opened
  Document& document = found->second;
  const json& changes = Member(params, "contentChanges");
  if (!changes.is_array()) throw BadParams{"contentChanges is not an array"};
  for (const json& change : changes) {
    const std::string& text = StringMember(change, "text");
    if (change.contains("range")) {
      // Changes of a range, for a client that sends them all the same.
      const json& range = change["range"];
      std::size_t start = OffsetOf(document.text, PositionMember(range, "start"), encoding_);
      std::size_t end = OffsetOf(document.text, PositionMember(range, "end"), encoding_);
      if (start > end) std::swap(start, end);
      document.text.replace(start, end - start, text);
    } else {
      document.text = text;
    }
  }
  ++document.generation;
  document.format.reset();
  document.version = VersionOf(item);
  pending_.insert(found->first);
}

void LanguageServer::DidClose(const json& params) {
  const std::string uri = UriOf(params);
  if (documents_.erase(uri) == 0) return;
  pending_.erase(uri);
  Send(json{{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

LanguageServer::Document& LanguageServer::OpenDocument(const json& params) {
  const std::string& uri = UriOf(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw BadParams{uri + " is not open"};
  return found->second;
}

const DocumentFormat& LanguageServer::FormatOf(const std::string& uri, Document& document) {
  SettingValues fromEditorConfig;
  if (const std::optional<std::string> path = PathOfFileUri(uri)) {
    fromEditorConfig = SettingsFromEditorConfig(editorConfig_.PropertiesFor(*path));
  }
  const DocumentSettings settings = ResolveSettings(clientSettings_, fromEditorConfig);
  if (!document.format || document.formatGeneration != document.generation || document.formatSettings != settings) {
    document.format.reset();
    FormatSettings format = settings.format;
    // A dialect the program does not know reads as the default one.
    format.dialect = DialectNamed(settings.dialect).value_or(Dialect::Qb);
    document.format = FormatDocument(document.text, format, maxOutput_);
    document.formatGeneration = document.generation;
    document.formatSettings = settings;
  }
  return *document.format;
}

void LanguageServer::Publish(const std::string& uri, Document& document, const DocumentFormat& format) {
  pending_.erase(uri);
  if (document.published && *document.published == format.problems) return;
  document.published = format.problems;
  const std::vector<std::string_view> lines = EditorLines(document.text);
  json diagnostics = json::array();
  for (const LineProblem& problem : format.problems) {
    // Source lines are counted from 1, editor lines from 0.
    std::size_t line = problem.line == 0 ? 0 : problem.line - 1;
    if (!lines.empty()) line = std::min(line, lines.size() - 1);
    const std::string_view text = lines.empty() ? std::string_view() : WithoutLineEnd(lines[line]);
    // The underline starts at the line's text: after its blanks, and on
    // the first line after a byte order mark.
    std::size_t blanks = line == 0 && StartsWithUtf8Mark(text) ? kUtf8Mark.size() : 0;
    while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
    if (blanks == text.size()) blanks = 0;
    diagnostics.push_back({{"range",
                            {{"start", {{"line", line}, {"character", CodeUnits(text.substr(0, blanks), encoding_)}}},
                             {"end", {{"line", line}, {"character", CodeUnits(text, encoding_)}}}}},
                           {"severity", kSeverityError},
                           {"source", "tavlo"},
                           {"message", problem.message}});
  }
  json params{{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
  if (document.version) params["version"] = *document.version;
  Send(json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", std::move(params)}});
}

void LanguageServer::PublishDiagnostics() {
  while (!pending_.empty()) {
    const std::string uri = *pending_.begin();
    const auto found = documents_.find(uri);
    if (found == documents_.end()) {
      pending_.erase(pending_.begin());
      continue;
    }
    try {
      Publish(uri, found->second, FormatOf(uri, found->second));
    } catch (const std::bad_alloc&) {
      pending_.erase(uri);
    }
  }
}

json LanguageServer::PositionJson(const std::vector<std::string_view>& lines, std::size_t line) const {
  if (line < lines.size()) return json{{"line", line}, {"character", 0}};
  // The end of the text: behind the last line's end, or at the end of a
  // last line that has none.
  if (lines.empty() || lines.back() != WithoutLineEnd(lines.back())) {
    return json{{"line", lines.size()}, {"character", 0}};
  }
  return json{{"line", lines.size() - 1}, {"character", CodeUnits(lines.back(), encoding_)}};
}

json LanguageServer::EditsJson(std::string_view text, const std::vector<LineEdit>& edits) const {
  json result = json::array();
  if (edits.empty()) return result;
  const std::vector<std::string_view> lines = EditorLines(text);
  for (const LineEdit& edit : edits) {
    result.push_back({{"range", {{"start", PositionJson(lines, edit.firstLine)}, {"end", PositionJson(lines, edit.endLine)}}},
                      {"newText", edit.newText}});
  }
  return result;
}

json LanguageServer::Formatting(const json& params, bool range) {
  const std::string uri = UriOf(params);
  Document& document = OpenDocument(params);
  std::size_t firstLine = 0, lastLine = 0;
  if (range) {
    const json& lines = Member(params, "range");
    const LinePosition start = PositionMember(lines, "start");
    const LinePosition end = PositionMember(lines, "end");
    firstLine = std::min(start.line, end.line);
    lastLine = std::max(start.line, end.line);
    // A range that ends at the start of a line leaves that line out.
    if (lastLine > firstLine && (end.line > start.line ? end.character : start.character) == 0) --lastLine;
  }
  const DocumentFormat& format = FormatOf(uri, document);
  // The run's diagnostics go out with it: a fault of the guard or an error
  // is told there, and the answer is no edit.
  Publish(uri, document, format);
  if (!range) return EditsJson(document.text, DocumentEdits(document.text, format));
  const std::optional<std::vector<LineEdit>> edits = RangeEdits(document.text, format, firstLine, lastLine);
  if (!edits) {
    throw RequestFailed{"the lines of this buffer end in more than one way; format the whole buffer"};
  }
  return EditsJson(document.text, *edits);
}

}  // namespace tavlo
