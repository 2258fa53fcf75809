#pragma once

#include "platform/git_ignore.h"

namespace tavlo {

/// The ignore rules of git work trees on Linux: paths resolved by
/// realpath, and each .gitignore on the way looked at by stat and opened
/// without blocking (a named pipe there would make libgit2 wait for ever).
class GitIgnoreRules : public GitIgnores {
 public:
  GitIgnoreRules();
};

}  // namespace tavlo
