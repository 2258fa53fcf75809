#pragma once

#include <mutex>

#include "platform/ignore_rules.h"

namespace tavlo {

/// The ignore rules of git work trees, read through libgit2
/// (`git_ignore_path_is_ignored`: the .gitignore files from the work
/// tree's top down to the path, the repository's info/exclude and the
/// user's excludes file). libgit2 opens each .gitignore by its name and
/// would wait for ever on a named pipe, so every one on the way to a path
/// is looked at first: anything there that is no regular file, or cannot
/// be opened, makes the path's answer an error. A work tree's rules are
/// asked from one thread at a time.
class GitIgnoreRules : public IgnoreRules {
 public:
  GitIgnoreRules();
  ~GitIgnoreRules() override;
  GitIgnoreRules(const GitIgnoreRules&) = delete;
  GitIgnoreRules& operator=(const GitIgnoreRules&) = delete;

  WorkTreeFound Find(const std::string& path) const override;

 private:
  mutable std::once_flag startOnce_;
  mutable bool started_ = false;
};

}  // namespace tavlo
