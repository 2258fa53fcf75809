#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/path_glob.h"
#include "platform/file_system.h"
#include "platform/ignore_rules.h"

namespace tavlo {

/// No directory: an entry of no directory, or a directory at the top.
inline constexpr std::size_t kNoDirectory = static_cast<std::size_t>(-1);

/// A directory the walk went through, and which one it was: a name in the
/// directory of `parent`, or at the top (kNoDirectory) a path as given.
struct WalkedDirectory {
  std::size_t parent = kNoDirectory;
  std::string name;
  FileStamp stamp;
};

/// One step of the walk, in its order: a module, or a problem of the walk.
struct WalkEntry {
  std::string path;   // as walked; what is said names it so
  std::string file;   // the file to replace: the path, or where its link leads
  std::string error;  // a problem of the walk instead of a module
  std::string note;   // said on standard error beside the module, no error
  std::size_t directory = kNoDirectory;  // where the file is, as the walk saw it
  std::string name;                      // the file's name in that directory
};

/// The walk of --check, --diff and --write over the paths of the command
/// line: each path a module (of any name, always taken) or a directory
/// walked in sorted order for files whose names end in ".bas", ".bi" or
/// ".bm" in any case, going down through the directories themselves, never
/// through a link to one. Below a directory named, files and folders whose
/// names begin with "." are passed over, and so are those that an
/// --exclude pattern matches (by their path below it) and those that the
/// ignore rules of the git work tree they are in leave out. It
/// gives the entries in their order, each a module to re-indent or a
/// problem to name, and opens again, for each module, the very directory it
/// saw. When writing, a module that several paths lead to is written once
/// and, with backups, two modules whose backups would have one name are not
/// both written.
class ModuleWalk {
 public:
  /// `ignores`: the work trees' ignore rules, none when null; `excludes`:
  /// the --exclude patterns.
  ModuleWalk(FileSystem& files, bool writing, bool backup, const IgnoreRules* ignores = nullptr,
             const std::vector<std::string>& excludes = {});

  /// Walks one path of the command line, adding its entries. A directory
  /// walked in which --exclude leaves everything out is an error.
  void Add(const std::string& path);

  /// Adds, after the last path, a note for each --exclude pattern that
  /// left nothing out.
  void Finish();

  const std::vector<WalkEntry>& entries() const { return entries_; }

  /// The directory `index` that the walk saw, opened again from the top
  /// through each directory below it, never through a link; nullptr when
  /// one of them is no longer the directory the walk saw there. At most two
  /// are open at once.
  std::unique_ptr<Directory> Reopen(std::size_t index) const;

 private:
  void AddError(const std::string& path, std::string_view what);
  std::size_t AddDirectory(std::size_t parent, const std::string& name, const Directory& directory);
  void WalkFrom(const std::string& path);
  // Where a directory stands: its path below the directory named
  // ("" or ending in "/"), and in its work tree, if any.
  struct Place {
    std::string below;
    WorkTreeIgnores* rules = nullptr;
    std::string inTree;  // its path below the work tree's top ("" or ending in "/")
  };
  void Walk(Directory& directory, std::size_t index, const std::string& path, Place place);
  // Whether the entry `name` of the directory at `place` is passed over
  // (an error added when its ignore rules cannot be read).
  bool LeftOut(const Place& place, const std::string& name, const std::string& path, bool directory);
  void AddModuleAt(const std::string& path, const std::string& file);
  void AddModule(WalkEntry entry, const std::optional<FileStamp>& stamp);

  FileSystem& files_;
  bool writing_;
  bool backup_;
  std::vector<WalkEntry> entries_;
  std::vector<WalkedDirectory> directories_;
  std::map<FileIdentity, std::string> modules_;  // file -> its first path
  std::map<std::string, std::string> names_;  // modules and backups in upper case -> the path of the module
  const IgnoreRules* ignores_;
  std::vector<PathGlob> excludes_;
  std::vector<bool> excludeUsed_;
  std::size_t taken_ = 0;     // modules of the directory named being walked
  std::size_t excluded_ = 0;  // entries --exclude left out there
};

/// Whether `name` ends in ".bas", ".bi" or ".bm", in any case.
bool IsModuleName(std::string_view name);

/// The path as said on the screen, one a line: as it is, but for a path
/// that holds a line end or another control byte, which is written in
/// double quotes with C's escapes ("src/new\nline.bas"; a quote and a
/// backslash there get a backslash before them).
std::string ShownPath(std::string_view path);

/// "src/prog" of "src/prog.bas": the name up to its last full stop.
std::string Stem(const std::string& path);

}  // namespace tavlo
