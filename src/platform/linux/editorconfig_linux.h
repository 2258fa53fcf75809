#pragma once

#include <cstddef>

#include "platform/project_config.h"

namespace tavlo {

/// The largest `.editorconfig` file that is read: 1 MiB.
inline constexpr std::size_t kMaxEditorConfigBytes = std::size_t{1} << 20;

/// `.editorconfig` files, read through the EditorConfig project's library:
/// those of the file's directory and of each one above it, up to one that
/// says `root = true`. The library opens every one from the root of the
/// file system down, so each is looked at first: anything but a regular
/// file of at most kMaxEditorConfigBytes (a named pipe, a device, a
/// directory, a link to one of them) is the problem of ConfigFound::broken,
/// and the file gets no settings.
class EditorConfigFiles : public ProjectConfig {
 public:
  ConfigFound For(const std::string& path) const override;
  /// For each value, the file and line that set it: the last line naming it
  /// in a section whose pattern matches the file, in the nearest
  /// `.editorconfig` that has one.
  std::vector<std::string> OriginsOf(const std::string& path, const ConfigFound& found) const override;
};

}  // namespace tavlo
