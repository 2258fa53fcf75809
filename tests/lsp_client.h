#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavlo::testing_support {

/// A client of `tavlo --lsp`: the server runs as a child process with a
/// pipe on each of its standard input and output (standard error is the
/// caller's). Every wait has a deadline, so a server that hangs fails the
/// caller instead of stopping it.
class LspClient {
 public:
  explicit LspClient(const std::string& binary, std::vector<std::string> arguments = {"--lsp"});
  ~LspClient();
  LspClient(const LspClient&) = delete;
  LspClient& operator=(const LspClient&) = delete;

  /// Writes `bytes` to the server in one write; false when it could not.
  bool Write(const std::string& bytes);
  /// `message` framed with its Content-Length.
  static std::string Framed(const nlohmann::json& message);
  bool Send(const nlohmann::json& message) { return Write(Framed(message)); }
  /// Sends a request with the next id and returns that id.
  int Request(const std::string& method, nlohmann::json params);
  void Notify(const std::string& method, nlohmann::json params);

  /// The next message from the server; nullopt at its end or after `wait`.
  std::optional<nlohmann::json> Next(std::chrono::milliseconds wait = std::chrono::seconds(60));
  /// Messages until the answer to request `id`, which it returns; the
  /// others are kept in `others`.
  std::optional<nlohmann::json> AnswerTo(int id, std::chrono::milliseconds wait = std::chrono::seconds(60));
  /// Messages until a publishDiagnostics, whose params it returns.
  std::optional<nlohmann::json> NextDiagnostics(std::chrono::milliseconds wait = std::chrono::seconds(60));

  /// Closes the server's standard input, or the end the test reads.
  void CloseInput();
  void CloseOutput();
  /// Waits for the server to end: its exit status, 128 + a signal, or -1
  /// when it had not ended after `wait` (it is then killed).
  int Wait(std::chrono::milliseconds wait = std::chrono::seconds(60));

  std::vector<nlohmann::json> others;

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int in_ = -1;   // the server's standard input
  int out_ = -1;  // its standard output
  std::string buffer_;
  int nextId_ = 0;
  int status_ = -2;
};

/// The text edits `edits` (a formatting reply's result) applied to `text`
/// as a client applies them, from the last: positions are editor lines and
/// UTF-16 units within them, a line past the last the text's end.
std::string ApplyEdits(const std::string& text, const nlohmann::json& edits);

}  // namespace tavlo::testing_support
