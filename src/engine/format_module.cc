/*
 * Runs the line loop over a module held in memory, from a byte input to a string that the sink
 * fills.
 */
#include "engine/format_module.h"

#include "engine/guarded_format.h"
#include "engine/line_loop.h"
#include "platform/in_memory.h"

namespace tavlo {

std::string FormatModuleText(std::string_view source, const FormatSettings& settings, Speaker& speaker) {
  BytesInput input(source);
  NoBreakTrap noBreak;
  LineReader reader(input, nullptr);
  reader.Start();
  std::string out;
  // Half as much again for the added indents: 1000 bytes of source reserve 1500.
  out.reserve(source.size() + source.size() / 2);
  ModuleTextSink sink(out, reader);
  FormatLines(reader, sink, settings, speaker, noBreak);
  return out;
}

std::string FormatModuleText(std::string_view source, const FormatSettings& settings) {
  SilentSpeaker silent;
  return FormatModuleText(source, settings, silent);
}

}  // namespace tavlo
