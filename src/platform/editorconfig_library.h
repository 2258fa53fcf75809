#pragma once

#include <string>

#include "platform/project_config.h"

namespace tavlo {

/// What the EditorConfig project's library finds for the file named
/// `fullName` (the system's full name of it, in the form the library opens
/// files by): the settings of the `.editorconfig` files of the directories
/// on its way, or, when one of them cannot be read as one, that file and
/// the reason in `broken` ("NAME:3: not a line of an .editorconfig file").
/// The library opens every one of those files by its name; the caller
/// looks at each first (a named pipe would hold the run for ever).
/// Each system's side of the platform builds it, with the library.
ConfigFound EditorConfigOf(const std::string& fullName);

}  // namespace tavlo
