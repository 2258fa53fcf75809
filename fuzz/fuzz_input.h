#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/layout.h"

namespace tavlo {

/// A fuzz input for the whole-module formatter: the two settings and the module.
struct ModuleFuzzInput {
  FormatSettings settings;
  std::string_view module;
};

/// Reads a fuzz input: the first four bytes are the first-tab and the
/// indentation (little-endian 16-bit signed; a value below 1 gives the
/// default, as on the command line), the rest is the module. Shorter inputs
/// give nullopt. "\x08\x00\x02\x00x = 1" is 8, 2 and "x = 1". A negative
/// first-tab picks the modern style, which has none: its lowest three bits
/// then ask for TABs, CASE indented and labels indented.
inline std::optional<ModuleFuzzInput> ReadModuleFuzzInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return std::nullopt;
  auto setting = [](const std::uint8_t* bytes, std::int16_t fallback) {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
    return value < 1 ? fallback : value;
  };
  ModuleFuzzInput input;
  const auto firstTab = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
  if (firstTab < 0) {
    input.settings.style = Style::Modern;
    input.settings.indentWithTabs = (firstTab & 1) != 0;
    input.settings.caseIndent = (firstTab & 2) != 0;
    input.settings.labelIndent = (firstTab & 4) != 0;
  }
  input.settings.firstTab = setting(data, 5);
  input.settings.indent = setting(data + 2, 3);
  input.module = std::string_view(reinterpret_cast<const char*>(data + 4), size - 4);
  return input;
}

}  // namespace tavlo
