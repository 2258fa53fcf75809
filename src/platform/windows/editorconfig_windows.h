#pragma once

#include <cstddef>

#include "platform/project_config.h"

namespace tavlo {

/// The largest `.editorconfig` file that is read: 1 MiB.
inline constexpr std::size_t kMaxEditorConfigBytes = std::size_t{1} << 20;

/// `.editorconfig` files, read through the EditorConfig project's library
/// (built for Windows from its sources): those of the file's folder and of
/// each one above it, up to one that says `root = true`. Each is looked at
/// before the library opens it: anything but a regular file of at most
/// kMaxEditorConfigBytes (a device, a folder, a link to one) is the problem
/// of ConfigFound::broken, and the file gets no settings.
class EditorConfigFiles : public ProjectConfig {
 public:
  ConfigFound For(const std::string& path) const override;
};

}  // namespace tavlo
