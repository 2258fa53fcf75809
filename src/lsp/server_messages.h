#pragma once

// What the language server's dispatcher and its handlers of messages share:
// the error codes, the two ways a message's handling fails, and the reading
// of its parameters. For lsp/ only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/editor_lines.h"

namespace tavlo {
namespace server_messages {

using nlohmann::json;

// The error codes of JSON-RPC and of the protocol.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;

inline constexpr int kSeverityError = 1;

// Parameters that are not what the method takes; answered with
// kInvalidParams and the message.
struct BadParams {
  std::string message;
};

// A request that was understood but cannot be done.
struct RequestFailed {
  std::string message;
};

inline const json& Member(const json& object, const char* name) {
  if (!object.is_object()) throw BadParams{"an object was expected"};
  const auto found = object.find(name);
  if (found == object.end()) throw BadParams{std::string("\"") + name + "\" is missing"};
  return *found;
}

inline const std::string& StringMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_string()) throw BadParams{std::string("\"") + name + "\" is not a string"};
  return value.get_ref<const std::string&>();
}

inline std::size_t IndexMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_number_unsigned()) {
    throw BadParams{std::string("\"") + name + "\" is not a number of 0 or more"};
  }
  return static_cast<std::size_t>(value.get<std::uint64_t>());
}

// The version of a buffer, kept only when it is a whole number, as the
// protocol has it: anything else is never published.
inline std::optional<json> VersionOf(const json& item) {
  const auto version = item.find("version");
  if (version == item.end() || !version->is_number_integer()) return std::nullopt;
  return *version;
}

struct LinePosition {
  std::size_t line;
  std::size_t character;
};

inline LinePosition PositionMember(const json& object, const char* name) {
  const json& position = Member(object, name);
  return {IndexMember(position, "line"), IndexMember(position, "character")};
}

inline const std::string& UriOf(const json& params) { return StringMember(Member(params, "textDocument"), "uri"); }

// The byte offset in `text` of a position; a line past the end is the end
// of the text, a character past its line's end is that end.
inline std::size_t OffsetOf(std::string_view text, LinePosition position, PositionEncoding encoding) {
  const std::vector<std::string_view> lines = EditorLines(text);
  if (position.line >= lines.size()) return text.size();
  const std::string_view line = lines[position.line];
  const std::size_t start = static_cast<std::size_t>(line.data() - text.data());
  return start + ByteOffset(WithoutLineEnd(line), position.character, encoding);
}

}  // namespace server_messages
}  // namespace tavlo
