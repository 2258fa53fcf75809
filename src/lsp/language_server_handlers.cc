/*
 * Keeps the text of each open buffer in documents_ and works out edits and diagnostics from it.
 * Opening or changing a buffer raises its generation, drops its last run and puts its uri in
 * pending_. Formatting and PublishDiagnostics both take their run from FormatOf, which repeats it
 * only when the text or the settings differ, and then hand it to Publish, which takes the uri off
 * pending_ and sends the problems if they are new. Parameters that do not fit leave as a BadParams
 * exception, a range that cannot be formatted as RequestFailed.
 */
#include "lsp/language_server.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/line_reader.h"
#include "format/dialect.h"
#include "lsp/server_messages.h"

// The handling of each message the dispatcher (language_server.cc) hands
// on: the set-up, the buffers opened, changed and closed, their formatting
// and their diagnostics.
namespace tavlo {

using namespace server_messages;

// The encoding stays UTF-16 unless the client's list holds "utf-8", wherever it stands there:
// ["utf-32", "utf-8", "utf-16"] gives UTF-8. A capability of the wrong type is passed over like a
// missing one, without an error.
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
  // A change kind of 1 asks the client for whole texts, though DidChange takes ranges too.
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
  // Both strings are read before this line, so a message without a text throws before an entry is
  // made. Opening a uri again reuses its entry: the generation counts on and the problems last
  // published are kept.
  Document& document = documents_[uri];
  document.text = text;
  ++document.generation;
  document.format.reset();
  document.version = VersionOf(item);
  pending_.insert(uri);
}

// Changes apply in order, and the offsets of each are measured in the text the ones before it have
// left. The whole message counts as one new generation.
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
      // A range given backwards is turned round; with start 5 and end 2 the unsigned length below
      // would wrap to a huge number.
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
  // An empty list takes away the underlines the client still shows for the buffer. One that was
  // not open has returned above, with nothing sent.
  Send(json{{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

// The reference points into documents_, a std::map, so it holds while other buffers are added and
// ends when this one is erased.
LanguageServer::Document& LanguageServer::OpenDocument(const json& params) {
  const std::string& uri = UriOf(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw BadParams{uri + " is not open"};
  return found->second;
}

// Returns the document's last run if its text and resolved settings are still the same, else makes
// a new one. The settings are worked out on each call, since the properties or the request's
// options may differ while the text does not. The reference is into document.format and ends when
// that is next reset.
const DocumentFormat& LanguageServer::FormatOf(const std::string& uri, Document& document,
                                               const SettingValues& request) {
  SettingValues fromEditorConfig;
  // A buffer whose uri names no file, such as untitled:Untitled-1, gets nothing from EditorConfig.
  if (const std::optional<std::string> path = PathOfFileUri(uri)) {
    fromEditorConfig = SettingsFromEditorConfig(editorConfig_.PropertiesFor(*path));
  }
  const DocumentSettings settings = ResolveSettings(clientSettings_, fromEditorConfig, request);
  if (!document.format || document.formatGeneration != document.generation || document.formatSettings != settings) {
    // The old result is let go before the new run, so the two are not in memory together, and a
    // run that throws leaves no result behind.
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
  // This comes before the comparison, so a buffer whose problems are unchanged is also no longer
  // pending.
  pending_.erase(uri);
  // A first run is sent even with no problems, because published has no value yet. After that an
  // equal list is not repeated.
  if (document.published && *document.published == format.problems) return;
  document.published = format.problems;
  const std::vector<std::string_view> lines = EditorLines(document.text);
  json diagnostics = json::array();
  for (const LineProblem& problem : format.problems) {
    // Source lines are counted from 1, editor lines from 0.
    std::size_t line = problem.line == 0 ? 0 : problem.line - 1;
    // A problem placed behind the last line is underlined on the last line.
    if (!lines.empty()) line = std::min(line, lines.size() - 1);
    const std::string_view text = lines.empty() ? std::string_view() : WithoutLineEnd(lines[line]);
    // The underline starts at the line's text: after its blanks, and on
    // the first line after a byte order mark.
    std::size_t blanks = line == 0 && StartsWithUtf8Mark(text) ? kUtf8Mark.size() : 0;
    while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
    // A line of nothing but blanks is underlined whole, since starting at its end would give an
    // empty range.
    if (blanks == text.size()) blanks = 0;
    // Characters count in the agreed encoding from the line's start: "  FOR i = 1 TO 2" is
    // underlined from 2 to 16.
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

// Each pass must take one uri off pending_, or the loop would not end: Publish does so, and the
// other two paths do it themselves.
void LanguageServer::PublishDiagnostics() {
  while (!pending_.empty()) {
    // A copy, because Publish erases the set's own string while it still needs the uri.
    const std::string uri = *pending_.begin();
    const auto found = documents_.find(uri);
    if (found == documents_.end()) {
      pending_.erase(pending_.begin());
      continue;
    }
    try {
      Publish(uri, found->second, FormatOf(uri, found->second));
    } catch (const std::bad_alloc&) {
      // With too little memory for a run, this buffer is given up and the rest still get theirs.
      // It becomes pending again with its next change.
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

// `text` must be the text the edits were worked out from, as their line numbers are looked up in
// it. An edit reaches from the start of firstLine to the start of endLine, which it leaves alone.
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
  SettingValues request;
  if (const auto options = params.find("options"); options != params.end()) {
    request = SettingsFromFormattingOptions(*options);
  }
  const DocumentFormat& format = FormatOf(uri, document, request);
  // The run's diagnostics go out with it: a fault of the guard or an error
  // is told there, and the answer is no edit.
  Publish(uri, document, format);
  if (!range) return EditsJson(document.text, DocumentEdits(document.text, format));
  // Publish has already run, so the diagnostics reach the client even when this range is refused.
  const std::optional<std::vector<LineEdit>> edits = RangeEdits(document.text, format, firstLine, lastLine);
  if (!edits) {
    throw RequestFailed{"the lines of this buffer end in more than one way; format the whole buffer"};
  }
  return EditsJson(document.text, *edits);
}

}  // namespace tavlo
