#pragma once

#include "platform/project_config.h"

namespace tavlo {

/// `.editorconfig` files, read through the EditorConfig project's library:
/// those of the file's directory and of each one above it, up to one that
/// says `root = true`.
class EditorConfigFiles : public ProjectConfig {
 public:
  ConfigFound For(const std::string& path) const override;
};

}  // namespace tavlo
