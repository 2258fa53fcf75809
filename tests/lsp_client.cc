/*
 * Starts a server binary as a child process and holds a JSON-RPC conversation with it, one framed
 * message at a time. Outgoing messages are framed by Framed and pushed down a pipe by Write;
 * incoming bytes gather in buffer_, from which Next cuts a whole message once it is there.
 * AnswerTo and NextDiagnostics sit on top of Next and set aside in `others` what they were not
 * asked for. A descriptor of -1 is a closed pipe end, and a status_ of -2 a child not yet waited
 * for. ApplyEdits needs no client: it turns a formatting reply into text that tests can compare.
 */
#include "lsp_client.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lsp/editor_lines.h"

namespace tavlo::testing_support {

using nlohmann::json;

LspClient::LspClient(const std::string& binary, std::vector<std::string> arguments) {
  // With SIGPIPE ignored, writing to a server that has ended makes write fail, and Write return
  // false, instead of killing the test. An ignored signal stays ignored across execv, so the
  // server starts that way too.
  std::signal(SIGPIPE, SIG_IGN);
  int toServer[2], fromServer[2];
  // O_CLOEXEC drops the original pipe ends at execv, while the copies dup2 makes stay open. Were
  // the server to keep its own copy of toServer[1], CloseInput would never give it an end of
  // input.
  if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(toServer[0], 0);
    dup2(fromServer[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached when execv fails. _exit leaves without running the exit handlers or flushing the
    // stdio buffers copied from the test process; Wait then gives 127.
    _exit(127);
  }
  close(toServer[0]);
  close(fromServer[1]);
  in_ = toServer[1];
  out_ = fromServer[0];
}

LspClient::~LspClient() {
  // Both pipes are closed before the wait, so that a server still reading meets the end of its
  // input and can leave by itself; after 10 seconds Wait kills it.
  CloseInput();
  CloseOutput();
  if (status_ == -2) Wait(std::chrono::seconds(10));
}

bool LspClient::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    // A signal that interrupts the write before a byte is taken is no failure. A pipe may also
    // take part of the bytes, so the loop goes on from `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string LspClient::Framed(const json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int LspClient::Request(const std::string& method, json params) {
  Send({{"jsonrpc", "2.0"}, {"id", ++nextId_}, {"method", method}, {"params", std::move(params)}});
  return nextId_;
}

void LspClient::Notify(const std::string& method, json params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

bool LspClient::Fill(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0 || out_ < 0) return false;
  pollfd wait{out_, POLLIN, 0};
  if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
  char chunk[65536];
  const ssize_t n = read(out_, chunk, sizeof chunk);
  // A closed pipe makes poll return too; read then gives 0, which ends the wait early.
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<json> LspClient::Next(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::string header = buffer_.substr(0, end);
      const std::size_t colon = header.find(':');
      if (header.rfind("Content-Length:", 0) != 0 || colon == std::string::npos) {
        throw std::runtime_error("the server wrote a bad header: " + header);
      }
      const std::size_t length = std::stoul(header.substr(colon + 1));
      // For "Content-Length: 2\r\n\r\n{}" `end` is 17, the body starts at 21 and 23 bytes are
      // needed. With fewer, the header stays in buffer_ and is read again after the next Fill;
      // bytes past the message stay for the next call.
      if (buffer_.size() >= end + 4 + length) {
        json message = json::parse(buffer_.substr(end + 4, length));
        buffer_.erase(0, end + 4 + length);
        return message;
      }
    }
    if (!Fill(deadline)) return std::nullopt;
  }
}

std::optional<json> LspClient::AnswerTo(int id, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::optional<json> message = Next(std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now()))) {
    // A message with a "method" is a request of the server's own, whose id may equal ours.
    // `others` is not searched here, so answers have to be asked for in the order they arrive.
    if (message->contains("id") && (*message)["id"] == id && !message->contains("method")) return message;
    others.push_back(std::move(*message));
  }
  return std::nullopt;
}

std::optional<json> LspClient::NextDiagnostics(std::chrono::milliseconds wait) {
  // Diagnostics may have come while AnswerTo waited for something else, so the ones set aside are
  // taken first, oldest first.
  for (auto it = others.begin(); it != others.end(); ++it) {
    if (it->value("method", "") == "textDocument/publishDiagnostics") {
      json params = (*it)["params"];
      others.erase(it);
      return params;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::optional<json> message = Next(std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now()))) {
    if (message->value("method", "") == "textDocument/publishDiagnostics") return (*message)["params"];
    others.push_back(std::move(*message));
  }
  return std::nullopt;
}

void LspClient::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void LspClient::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

int LspClient::Wait(std::chrono::milliseconds wait) {
  // A child can be reaped once, so its status is kept and later calls return it.
  if (status_ != -2) return status_;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int raw = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      return status_ = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string ApplyEdits(const std::string& text, const nlohmann::json& edits) {
  const std::vector<std::string_view> lines = EditorLines(text);
  auto offset = [&](const nlohmann::json& position) {
    const std::size_t line = position["line"];
    if (line >= lines.size()) return text.size();
    const std::size_t start = static_cast<std::size_t>(lines[line].data() - text.data());
    return start + ByteOffset(WithoutLineEnd(lines[line]), position["character"], PositionEncoding::Utf16);
  };
  std::string out = text;
  // Offsets are taken in the unchanged `text`. Going from the last edit to the first keeps them
  // valid in `out`, provided that the edits are in ascending order and do not overlap.
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    const std::size_t start = offset((*edit)["range"]["start"]);
    const std::size_t end = offset((*edit)["range"]["end"]);
    out.replace(start, end - start, (*edit)["newText"].get<std::string>());
  }
  return out;
}

}  // namespace tavlo::testing_support
