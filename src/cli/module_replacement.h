#pragma once

#include <optional>
#include <string>

#include "engine/open_files.h"
#include "platform/break_trap.h"
#include "platform/file_system.h"

namespace tavlo {

/// The steps by which a run puts a new text in a module's place, shared by
/// the in-place run and --write: the module opened and locked for the run
/// alone, a work file of the run's own beside it, the check that both names
/// still stand for the run's files, and the renames. The module itself is
/// never written to. Every step names its files in the one directory that
/// holds the module, held open from before the module is opened to after the
/// last rename, so that no directory renamed or swapped for a link above it
/// can lead a step elsewhere.

/// The names of one replacement, in the module's directory.
struct ModuleNames {
  std::string source;  ///< the module
  std::string work;    ///< the new text, until it takes the module's name
  std::string backup;  ///< the module as it was, where one is kept
};

/// "src/lib" and "A.BAS" of "src/lib/A.BAS"; "." and the name of a name
/// without "/", "/" and the rest of one in the root.
struct PathParts {
  std::string directory;
  std::string name;
};
PathParts SplitPath(const std::string& path);

/// What a run says when `changed` (the module or the work file) was
/// changed by someone else while the run had it, so nothing was renamed.
std::string ChangedDuringTheRunText(const std::string& changed, const std::string& sourceName);

/// How opening the module went.
enum class ModuleOpen { Opened, Failed, Busy };

/// Opens the module into files.source (with `regularOnly`, only a regular
/// file, never waiting on a named pipe) and takes its lock, which holds
/// until files.source is closed. Busy: another run has it; files.source is
/// closed again.
/// The module is opened by its name in `directory`, never through a link.
ModuleOpen OpenModuleLocked(Directory& directory, const std::string& sourceName, bool regularOnly,
                            OpenFiles& files);

/// Creates the work file into files.work, new, with the permissions (and
/// owner, ACL and extended attributes) of the module that files.source
/// holds; false when it cannot be made, or when its name leads to the
/// module itself (through a link), which its creation would destroy.
bool CreateWorkFile(Directory& directory, const ModuleNames& names, OpenFiles& files);

/// Writes out files.workBuffer, forces the work file onto the disk when
/// `sync`, and closes it; returns the work file as it was written.
std::optional<FileStamp> CloseWorkFile(OpenFiles& files, bool sync);

/// Whether each name still stands for the file of this run: the work file
/// as it was written (`written`), the module as it was when opened
/// (`opened`), unchanged since.
struct NamesHeld {
  bool work = false;
  bool source = false;
};
/// A module that became a link is not the file of this run.
NamesHeld CheckNamesHeld(Directory& directory, const ModuleNames& names, const FileStamp& opened,
                         const std::optional<FileStamp>& written);

/// How the renames ended.
enum class RenamesEnd { Done, Break };

/// Puts the work file in the module's place. With `keepBackup` the old
/// backup is deleted (one that cannot be makes the next step fail with
/// "File already exists"), the module is given the backup's name as well
/// and the work file is renamed over the module, so that the module's name
/// is never missing; where the file system makes no hard links, the module
/// is renamed to the backup and then the work file to the module, as two
/// steps. Without `keepBackup` the work file replaces the module at one
/// stroke. The directory is synced after. A break recorded by `breakTrap`
/// stops before the next step, but never between the link and the rename
/// that follows it. Run-time errors of the steps are thrown.
RenamesEnd PutWorkInPlace(Directory& directory, const BreakTrap& breakTrap, const ModuleNames& names,
                          bool keepBackup);

}  // namespace tavlo
