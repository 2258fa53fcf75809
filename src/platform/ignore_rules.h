#pragma once

#include <memory>
#include <string>

namespace tavlo {

/// What the ignore rules of a work tree say of one path.
struct IgnoreAnswer {
  bool ignored = false;
  /// Why the rules cannot be read for the path (a .gitignore on its way
  /// that is no regular file, or cannot be read); empty when they can.
  /// The path is then neither taken nor left out silently.
  std::string error;
};

/// The ignore rules of one version-control work tree: its .gitignore
/// files, nested ones included, and those the repository keeps.
class WorkTreeIgnores {
 public:
  virtual ~WorkTreeIgnores() = default;
  /// Whether the rules leave out `below`, a path from the work tree's top
  /// ("src/old", "src/old/a.bas"; no slash at either end). A file inside
  /// a folder left out is left out too.
  virtual IgnoreAnswer Ask(const std::string& below) = 0;
  /// Why the rules for what is inside the folder `below` cannot be read
  /// (its own .gitignore, or one above it, is no regular file or cannot be
  /// read); empty when they can.
  virtual std::string Unreadable(const std::string& below) = 0;
};

/// The work tree that holds a directory, and where in it the directory is.
struct WorkTreeFound {
  /// Null when the directory lies in no work tree: nothing is left out.
  std::unique_ptr<WorkTreeIgnores> rules;
  /// The directory's path from the work tree's top, "" at the top itself,
  /// else ending in "/".
  std::string below;
  /// Why the work tree that holds the directory cannot be read; empty
  /// when it can or there is none.
  std::string error;
};

/// The version-control ignore rules of the trees that a walk goes through.
class IgnoreRules {
 public:
  virtual ~IgnoreRules() = default;
  /// The work tree that holds the directory `path` (as the walk names it,
  /// relative to the current directory or absolute).
  virtual WorkTreeFound Find(const std::string& path) const = 0;
};

}  // namespace tavlo
