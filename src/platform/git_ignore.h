#pragma once

#include <mutex>
#include <string>

#include "platform/ignore_rules.h"

namespace tavlo {

/// What the git ignore rules ask of the system they run on.
struct GitIgnoreSystem {
  /// The full name of the directory `path` with every link and `..`
  /// resolved, "/" between its parts, in the form libgit2 gives a work
  /// tree's top; empty when it leads nowhere.
  std::string (*realPath)(const std::string& path) = nullptr;
  /// What stands at `name`, a place libgit2 would read a .gitignore: empty
  /// for nothing there or a regular file that opens without waiting, else
  /// the problem ("NAME: not a regular file", "NAME: cannot be read").
  std::string (*look)(const std::string& name) = nullptr;
};

/// The ignore rules of git work trees, read through libgit2
/// (`git_ignore_path_is_ignored`: the .gitignore files from the work
/// tree's top down to the path, the repository's info/exclude and the
/// user's excludes file). libgit2 opens each .gitignore by its name and
/// would wait for ever on one that is no file, so every one on the way to
/// a path is looked at first, through the system: anything there that is
/// no regular file, or cannot be opened, makes the path's answer an error.
/// A work tree's rules are asked from one thread at a time.
class GitIgnores : public IgnoreRules {
 public:
  explicit GitIgnores(GitIgnoreSystem system);
  ~GitIgnores() override;
  GitIgnores(const GitIgnores&) = delete;
  GitIgnores& operator=(const GitIgnores&) = delete;

  WorkTreeFound Find(const std::string& path) const override;

 private:
  GitIgnoreSystem system_;
  mutable std::once_flag startOnce_;
  mutable bool started_ = false;
};

}  // namespace tavlo
