#pragma once

#include <string>
#include <string_view>

namespace tavlo {

/// UTF-8 (the run's names) as UTF-16 (the system's); bytes that are no
/// UTF-8 become U+FFFD.
std::wstring WideOf(std::string_view utf8);
/// UTF-16 as UTF-8.
std::string Utf8Of(std::wstring_view wide);

/// What is wrong with `name`, one component of a path, as a name of a file
/// Windows would keep: empty when nothing is. A name Windows reserves for
/// a device (CON, NUL, COM1 and the rest, with any extension), one ending
/// in a full stop or a blank (which Windows would drop), and one with a
/// colon (a stream of another file, `x.bas:stream`) or a character Windows
/// refuses in names are not names of files of their own.
std::string NameProblem(std::string_view name);

/// True for "C:", the drive part of a path.
bool IsDrive(std::string_view part);

/// The full name of `path` (relative to the current directory, with "/" or
/// "\" between its parts) for the wide calls, with the prefix that lifts
/// their limit of 260 characters: "\\?\C:\dir\NAME.BAS", or
/// "\\?\UNC\server\share\..." for a share. "C:" alone is the root of C:.
std::wstring SystemPath(const std::string& path);

/// `name` within the directory of the full name `directory` (as SystemPath
/// gives it).
std::wstring SystemPathIn(const std::wstring& directory, const std::string& name);

/// A full name of the system, its prefix left out and "/" between its
/// parts: "C:/dir/NAME.BAS".
std::string PathOfSystem(std::wstring_view system);

/// The system's words for its error `code`, without the line end.
std::string SystemErrorText(unsigned long code);

}  // namespace tavlo
