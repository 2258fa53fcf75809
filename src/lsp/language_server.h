#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document_format.h"
#include "lsp/document_settings.h"
#include "lsp/editor_lines.h"
#include "lsp/frame_reader.h"

namespace tavlo {

/// Where the server's messages go, each a JSON body to be framed.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Send(std::string_view body) = 0;
};

/// The deepest nesting of arrays and objects a message may have; a message
/// with a value nested deeper is answered with an error and not handled.
inline constexpr int kMaxMessageDepth = 64;

/// The language server's handling of messages, without any I/O of its own:
/// requests are answered at once through `out`; the diagnostics of opened
/// and changed buffers wait until PublishDiagnostics, which the caller
/// calls once the client has been quiet for a while, so a burst of changes
/// costs one run. Formatting never writes a file; the text of a buffer
/// is what the client last sent.
class LanguageServer {
 public:
  /// `maxOutput` bounds the size of a re-indented buffer.
  LanguageServer(MessageSink& out, EditorConfig& editorConfig, std::size_t maxOutput = std::size_t{1} << 30);

  /// Handles one frame: a message, or a header that could not be read.
  void Handle(const Frame& frame);

  /// Whether buffers have changed since their diagnostics were published.
  bool DiagnosticsPending() const { return !pending_.empty(); }

  /// Publishes the diagnostics of every buffer changed since its last run.
  void PublishDiagnostics();

  /// Whether the client has sent exit, and the status to end with then:
  /// 0 after a shutdown request, 1 without.
  bool exited() const { return exited_; }
  int exitStatus() const { return shutDown_ ? 0 : 1; }

 private:
  struct Document {
    std::string text;
    std::size_t generation = 0;  // counts the buffer's texts, to know a run's result still holds
    std::optional<nlohmann::json> version;
    // The last run, and what it was run on.
    std::optional<DocumentFormat> format;
    std::size_t formatGeneration = 0;
    DocumentSettings formatSettings;
    std::optional<std::vector<LineProblem>> published;
  };

  void HandleMessage(std::string_view body);
  void HandleRequest(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void HandleNotification(const std::string& method, const nlohmann::json& params);
  nlohmann::json Initialize(const nlohmann::json& params);
  nlohmann::json Formatting(const nlohmann::json& params, bool range);
  void DidOpen(const nlohmann::json& params);
  void DidChange(const nlohmann::json& params);
  void DidClose(const nlohmann::json& params);

  Document& OpenDocument(const nlohmann::json& params);
  const DocumentFormat& FormatOf(const std::string& uri, Document& document, const SettingValues& request = {});
  void Publish(const std::string& uri, Document& document, const DocumentFormat& format);
  nlohmann::json EditsJson(std::string_view text, const std::vector<LineEdit>& edits) const;
  nlohmann::json PositionJson(const std::vector<std::string_view>& lines, std::size_t line) const;

  void Send(const nlohmann::json& message);
  void Answer(const nlohmann::json& id, nlohmann::json result);
  void Fail(const nlohmann::json& id, int code, const std::string& message);

  MessageSink& out_;
  EditorConfig& editorConfig_;
  std::size_t maxOutput_;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  SettingValues clientSettings_;
  std::map<std::string, Document> documents_;
  std::set<std::string> pending_;
  bool initialized_ = false;
  bool shutDown_ = false;
  bool exited_ = false;
};

}  // namespace tavlo
