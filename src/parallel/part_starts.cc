/*
 * Scans raw bytes for the module's line end style and, by that style, for the next place where a
 * line begins or the module ends.
 */
#include "parallel/part_starts.h"

#include <string>
#include <string_view>

namespace tavlo {
namespace {


}  // namespace

std::optional<LineEnds> FirstLineEnds(const FileAtOffsets& module, std::size_t within) {
  std::string head(within, '\0');
  head.resize(module.ReadAt(0, head.data(), head.size()));
  const std::size_t i = head.find_first_of(std::string_view("\r\n\x1a", 3));
  if (i == std::string::npos || head[i] == kCtrlZ) return std::nullopt;
  return head[i] == '\n' ? LineEnds::Lf : LineEnds::CrLf;
}

PartStart NextPartStart(const FileAtOffsets& module, std::uint64_t from, LineEnds ends) {
  constexpr std::size_t kWindow = 4096;
  char window[kWindow];
  // Starts two bytes back: the byte at `from` - 1 may end a line, and judging a CR there needs the
  // byte before it.
  std::uint64_t base = from - 2;
  int previous = -1;        // the byte before the window's first
  bool lineBegins = false;  // a line begins at the window's next byte
  for (;;) {
    const std::size_t got = module.ReadAt(base, window, kWindow);
    if (got == 0) return PartStart{base, true};
    for (std::size_t i = 0; i < got; ++i) {
      const std::uint64_t at = base + i;
      const char c = window[i];
      if (lineBegins) {
        // One LF right behind the CR belongs to its line end.
        if (ends == LineEnds::CrLf && c == '\n' && previous == '\r') {
          // With `previous` now a LF, a second LF is the new line's first byte: "a\r\n\nb" from 2
          // gives 3.
          previous = c;
          continue;
        }
        return PartStart{at, c == kCtrlZ};
      }
      if (at + 1 >= from) {
        if (c == kCtrlZ) return PartStart{at, true};
        if (ends == LineEnds::Lf ? c == '\n' : c == '\r' && previous != '\n') lineBegins = true;
      }
      previous = static_cast<unsigned char>(c);
    }
    // `previous` and `lineBegins` carry over, so a CR LF split between two windows still counts as
    // one line end.
    base += got;
  }
}

}  // namespace tavlo
