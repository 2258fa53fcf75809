#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>

#include "platform/file_system.h"

namespace tavlo {

/// Throws the run-time error of a failed no-replace rename for `error` (an
/// errno): "File already exists", "File not found" or "Illegal function call".
[[noreturn]] void ThrowRenameError(int error);

/// The entry of the directory `stream` reads called `name`, else the
/// smallest one equal to it but for the case of "a"-"z"; nullopt when there
/// is none or the stream is null. Closes `stream`.
std::optional<std::string> FindInStream(DIR* stream, const std::string& name);

/// Puts the names of the entries of the directory `stream` reads, less "."
/// and "..", into `names`; false when the stream is null or could not be
/// read to its end. Closes `stream`.
bool ListStream(DIR* stream, std::vector<std::string>& names);

/// Creates the work file `name` in the directory `dirFd` (AT_FDCWD: the
/// current one), new, never through a link: the old entry is unlinked, the
/// file made with O_EXCL and O_NOFOLLOW, private until it has like's owner
/// and group (where allowed), `attributes` and then like's permissions.
/// nullptr when the old entry cannot be removed or the file cannot be made.
std::unique_ptr<OutputFile> CreateWorkAt(int dirFd, const std::string& name, const FileStamp& like,
                                         const std::vector<FileAttribute>& attributes);

/// The directory `name` in `dirFd`, held open on a descriptor of its own,
/// with `noFollow` never through a link as the name itself; nullptr when it
/// is no directory or cannot be opened.
std::unique_ptr<Directory> DirectoryAt(int dirFd, const char* name, bool noFollow);

}  // namespace tavlo
