// Fuzz target: the language server's handling of what a client writes.
//
// The first byte chooses how the rest is read. With its low bit clear the
// rest is the raw byte stream, fed in reads of (byte >> 1) + 1 bytes, so
// the framing is cut at every place (the high bit set: the client counts
// positions in UTF-8, else in UTF-16). With the low bit set the rest is a list of
// message bodies parted by NUL bytes (which JSON text never holds), each
// framed with its right length, so the fuzzer spends its time on the
// messages rather than on guessing their lengths. The server is always
// initialized first. Every message it sends must be JSON-RPC 2.0; a crash,
// a sanitizer report, an exception or a hang is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/frame_reader.h"
#include "lsp/language_server.h"

namespace {

class CheckedSink : public tavlo::MessageSink {
 public:
  void Send(std::string_view body) override {
    const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (message.is_discarded() || !message.is_object() || message.value("jsonrpc", "") != "2.0") std::abort();
  }
};

class NoEditorConfig : public tavlo::EditorConfig {
 public:
  std::vector<std::pair<std::string, std::string>> PropertiesFor(const std::string&) override { return {}; }
};

std::string Framed(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckedSink sink;
  NoEditorConfig editorConfig;
  // A small bound on the output keeps settings of thousands of columns
  // from measuring only the machine's memory.
  tavlo::LanguageServer server(sink, editorConfig, std::size_t{4} << 20);
  tavlo::FrameReader frames(std::size_t{1} << 20);
  frames.Feed(Framed((mode & 0x80) != 0
                         ? R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-8"]}}}})"
                         : R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})"));
  std::string stream;
  if ((mode & 1) != 0) {
    for (std::size_t start = 0; start <= rest.size();) {
      const std::size_t end = std::min(rest.find('\0', start), rest.size());
      stream += Framed(rest.substr(start, end - start));
      start = end + 1;
    }
  } else {
    stream = rest;
  }
  const std::size_t read = ((mode >> 1) & 0x3Fu) + 1u;
  tavlo::Frame frame;
  std::size_t handled = 0;
  for (std::size_t at = 0; at < stream.size() && !server.exited(); at += read) {
    frames.Feed(std::string_view(stream).substr(at, read));
    while (!server.exited() && frames.Next(frame)) {
      server.Handle(frame);
      // Now and then the client is quiet for long enough.
      if (++handled % 3 == 0) server.PublishDiagnostics();
    }
  }
  if (!server.exited()) {
    while (frames.Next(frame) && !server.exited()) server.Handle(frame);
    server.PublishDiagnostics();
  }
  return 0;
}
