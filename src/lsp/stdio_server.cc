#include "lsp/stdio_server.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "lsp/language_server.h"

namespace tavlo {
namespace {

// Frames each message with its Content-Length and writes it whole; once a
// write fails (the client has gone) nothing more is written.
class DescriptorSink : public MessageSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void Send(std::string_view body) override {
    if (failed_) return;
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame.append(body);
    std::string_view rest = frame;
    while (!rest.empty()) {
      const ssize_t written = write(fd_, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed_ = true;
        return;
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

// One line on standard error, written whole or not at all.
void TellOnStandardError(const std::string& problem) {
  const std::string line = "tavlo: " + problem + "; it is not used\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = write(2, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int RunLanguageServer(const ProjectConfig* config, int input, int output, int debounceMs) {
  DescriptorSink sink(output);
  ProjectEditorConfig editorConfig(config, TellOnStandardError);
  LanguageServer server(sink, editorConfig);
  FrameReader frames;
  Frame frame;
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    while (frames.Next(frame)) {
      server.Handle(frame);
      if (server.exited()) return server.exitStatus();
    }
    if (sink.failed()) return 0;
    if (server.DiagnosticsPending()) {
      // Diagnostics wait until the client has been quiet for a while, so
      // that a burst of changes is run once.
      pollfd wait{input, POLLIN, 0};
      const int ready = poll(&wait, 1, debounceMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        server.PublishDiagnostics();
        if (sink.failed()) return 0;
        continue;
      }
    }
    const ssize_t got = read(input, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;  // the client closed its end
    frames.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace tavlo
