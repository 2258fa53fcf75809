#pragma once

#include "platform/git_ignore.h"

namespace tavlo {

/// The ignore rules of git work trees on Windows: paths resolved to their
/// final names by the system (links and junctions followed, "/" between
/// the parts, "C:/dir"), and each .gitignore on the way looked at through
/// the wide calls before libgit2 opens it: a folder there, or a file that
/// cannot be opened for reading, is an error.
class GitIgnoreRules : public GitIgnores {
 public:
  GitIgnoreRules();
};

}  // namespace tavlo
