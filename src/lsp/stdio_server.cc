#include "lsp/stdio_server.h"

#include <string>

#include "lsp/language_server.h"

namespace tavlo {
namespace {

// Frames each message with its Content-Length and writes it whole; once a
// write fails (the client has gone) nothing more is written.
class ChannelSink : public MessageSink {
 public:
  explicit ChannelSink(MessageChannel& channel) : channel_(channel) {}
  void Send(std::string_view body) override {
    if (failed_) return;
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame.append(body);
    if (!channel_.Write(frame)) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  MessageChannel& channel_;
  bool failed_ = false;
};

}  // namespace

int RunLanguageServer(const ProjectConfig* config, MessageChannel& channel, int debounceMs) {
  ChannelSink sink(channel);
  // One line on standard error, written whole or not at all.
  ProjectEditorConfig editorConfig(config, [&channel](const std::string& problem) {
    channel.WriteError("tavlo: " + problem + "; it is not used\n");
  });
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
      const MessageChannel::Wait wait = channel.WaitForInput(debounceMs);
      if (wait == MessageChannel::Wait::Interrupted) continue;
      if (wait == MessageChannel::Wait::Quiet) {
        server.PublishDiagnostics();
        if (sink.failed()) return 0;
        continue;
      }
    }
    const long got = channel.Read(buffer.data(), buffer.size());
    if (got == MessageChannel::kInterrupted) continue;
    if (got <= 0) return 0;  // the client closed its end
    frames.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace tavlo
