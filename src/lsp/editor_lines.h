#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavlo {

/// The lines of a text as an editor counts them, each with its line end:
/// a line ends after CR LF, LF or CR; the last may have none; an empty text
/// has no line. "a\r\nb\rc" gives "a\r\n", "b\r" and "c".
std::vector<std::string_view> EditorLines(std::string_view text);

/// `line` without its line end.
std::string_view WithoutLineEnd(std::string_view line);

/// How a client counts the characters of a line: in UTF-16 code units (the
/// protocol's default) or in bytes of UTF-8.
enum class PositionEncoding { Utf16, Utf8 };

/// The number of code units of `bytes`. Bytes that are no part of a
/// well-formed UTF-8 sequence count one unit each, so any text has a width;
/// a character beyond U+FFFF counts two UTF-16 units.
std::size_t CodeUnits(std::string_view bytes, PositionEncoding encoding);

/// The byte offset in `line` (without its end) of the character `units`
/// code units from its start; past the end gives the end, and a count that
/// falls inside a character gives that character's start.
std::size_t ByteOffset(std::string_view line, std::size_t units, PositionEncoding encoding);

}  // namespace tavlo
