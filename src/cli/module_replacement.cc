#include "cli/module_replacement.h"

#include "text/runtime_error.h"

namespace tavlo {

std::string ChangedDuringTheRunText(const std::string& changed, const std::string& sourceName) {
  if (changed == sourceName) return sourceName + " changed during the run; it is unchanged";
  return changed + " changed during the run; " + sourceName + " is unchanged";
}

PathParts SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return PathParts{".", path};
  return PathParts{slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

ModuleOpen OpenModuleLocked(Directory& directory, const std::string& sourceName, bool regularOnly,
                            OpenFiles& files) {
  files.source = regularOnly ? directory.OpenRegular(sourceName) : directory.OpenRead(sourceName);
  if (!files.source) return ModuleOpen::Failed;
  // One run at a time on a module: a second one, by any name, would share
  // the work file and the renames with this one.
  if (files.source->LockExclusive() == LockResult::Busy) {
    files.source.reset();
    return ModuleOpen::Busy;
  }
  return ModuleOpen::Opened;
}

bool CreateWorkFile(Directory& directory, const ModuleNames& names, OpenFiles& files) {
  const FileStamp* opened = files.source ? files.source->Stamp() : nullptr;
  // A work file that is the module itself under another name (a link)
  // would destroy the module when it is made anew.
  if (opened == nullptr || directory.IsSameFile(names.source, names.work)) return false;
  files.work = directory.CreateWork(names.work, *files.source);
  return files.work != nullptr;
}

std::optional<FileStamp> CloseWorkFile(OpenFiles& files, bool sync) {
  files.FlushWork();
  if (sync) files.work->Sync();
  std::optional<FileStamp> written = files.work->Stamp();
  files.work->Close();
  files.work.reset();
  return written;
}

NamesHeld CheckNamesHeld(Directory& directory, const ModuleNames& names, const FileStamp& opened,
                         const std::optional<FileStamp>& written) {
  NamesHeld held;
  const std::optional<FileStamp> workNow = directory.StampOf(names.work, false);
  held.work = written && workNow && workNow->regular && workNow->SameFileAs(*written) &&
              workNow->size == written->size;
  const std::optional<FileStamp> sourceNow = directory.StampOf(names.source, false);
  held.source = sourceNow && sourceNow->UnchangedFrom(opened);
  return held;
}

namespace {

// Whether the backup's name is a second name of the module itself (a hard
// link, not a symbolic one, which would follow the module's name).
bool BackupIsTheModule(Directory& directory, const ModuleNames& names) {
  const std::optional<FileStamp> backup = directory.StampOf(names.backup, false);
  if (!backup || !backup->regular) return false;
  const std::optional<FileStamp> source = directory.StampOf(names.source, false);
  return source && source->regular && backup->SameFileAs(*source);
}

}  // namespace

RenamesEnd PutWorkInPlace(Directory& directory, const BreakTrap& breakTrap, const ModuleNames& names,
                          bool keepBackup) {
  if (breakTrap.Pending()) return RenamesEnd::Break;
  bool linked = false;
  if (keepBackup && BackupIsTheModule(directory, names)) {
    // A run stopped between the two steps below left the backup's name on
    // the module already: the rename alone finishes the job. Deleting that
    // name first would not do on Windows, where it lasts while the module
    // is open and the link to be made then finds it in the way.
    linked = true;
  } else if (keepBackup) {
    directory.Remove(names.backup);  // a backup that cannot be deleted makes the next step fail
    if (breakTrap.Pending()) return RenamesEnd::Break;
    // The module gets the backup's name as a second one, and the work file
    // is then renamed over the module: the module's name stands for a whole
    // module at every instant. Once linked, the rename follows at once.
    linked = directory.LinkAs(names.source, names.backup);
    if (!linked) {
      // Without hard links the module is renamed to its backup instead; its
      // name stands for nothing until the work file takes it.
      directory.Rename(names.source, names.backup);
      if (breakTrap.Pending()) return RenamesEnd::Break;
    }
  }
  // The report tells a failing rename of the work file from one of the
  // module by its failing point.
  try {
    if (keepBackup && !linked) {
      directory.Rename(names.work, names.source);
    } else {
      directory.Replace(names.work, names.source);
    }
  } catch (const RuntimeError& error) {
    throw RuntimeError(error.kind(), ErrorSite::RenameWork);
  }
  directory.Sync();
  return RenamesEnd::Done;
}

}  // namespace tavlo
