#include "cli/module_replacement.h"

#include "text/runtime_error.h"

namespace tavlo {

std::string ChangedDuringTheRunText(const std::string& changed, const std::string& sourceName) {
  if (changed == sourceName) return sourceName + " changed during the run; it is unchanged";
  return changed + " changed during the run; " + sourceName + " is unchanged";
}

ModuleOpen OpenModuleLocked(FileSystem& fileSystem, const std::string& sourceName, bool regularOnly,
                            OpenFiles& files) {
  files.source = regularOnly ? fileSystem.OpenRegular(sourceName) : fileSystem.OpenRead(sourceName);
  if (!files.source) return ModuleOpen::Failed;
  // One run at a time on a module: a second one, by any name, would share
  // the work file and the renames with this one.
  if (files.source->LockExclusive() == LockResult::Busy) {
    files.source.reset();
    return ModuleOpen::Busy;
  }
  return ModuleOpen::Opened;
}

bool CreateWorkFile(FileSystem& fileSystem, const ModuleNames& names, OpenFiles& files) {
  const FileStamp* opened = files.source ? files.source->Stamp() : nullptr;
  // A work file that is the module itself under another name (a link)
  // would destroy the module when it is made anew.
  if (opened == nullptr || fileSystem.IsSameFile(names.source, names.work)) return false;
  files.work = fileSystem.CreateWork(names.work, *opened);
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

NamesHeld CheckNamesHeld(FileSystem& fileSystem, const ModuleNames& names, const FileStamp& opened,
                         const std::optional<FileStamp>& written) {
  NamesHeld held;
  const std::optional<FileStamp> workNow = fileSystem.StampOf(names.work, false);
  held.work = written && workNow && workNow->regular && workNow->SameFileAs(*written) &&
              workNow->size == written->size;
  const std::optional<FileStamp> sourceNow = fileSystem.StampOf(names.source, true);
  held.source = sourceNow && sourceNow->UnchangedFrom(opened);
  return held;
}

RenamesEnd PutWorkInPlace(FileSystem& fileSystem, const BreakTrap& breakTrap, const ModuleNames& names,
                          bool keepBackup) {
  if (breakTrap.Pending()) return RenamesEnd::Break;
  if (keepBackup) {
    fileSystem.Remove(names.backup);  // a backup that cannot be deleted makes the rename below fail
    if (breakTrap.Pending()) return RenamesEnd::Break;
    fileSystem.Rename(names.source, names.backup);
    if (breakTrap.Pending()) return RenamesEnd::Break;
  }
  // The report tells a failing rename of the work file from one of the
  // module by its failing point.
  try {
    if (keepBackup) {
      fileSystem.Rename(names.work, names.source);
    } else {
      fileSystem.Replace(names.work, names.source);
    }
  } catch (const RuntimeError& error) {
    throw RuntimeError(error.kind(), ErrorSite::RenameWork);
  }
  fileSystem.SyncDirectoryOf(names.source);
  return RenamesEnd::Done;
}

}  // namespace tavlo
