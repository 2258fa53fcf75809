#include "cli/in_place.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "parallel/format_in_parts.h"
#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/output_guard.h"
#include "parallel/write_behind.h"
#include "platform/worker_thread.h"

namespace tavlo {

std::string ChangedDuringTheRunText(const std::string& changed, const std::string& sourceName) {
  if (changed == sourceName) return sourceName + " changed during the run; it is unchanged";
  return changed + " changed during the run; " + sourceName + " is unchanged";
}

namespace {

// How a module read at offsets is formatted in parts: not at all (no
// workers) when it is small or there are not processors enough for two
// workers beside the loop's thread and the writing thread.
PartsPlan PlanParts(const FileAtOffsets* module) {
  PartsPlan plan;
  const std::size_t processors = ProcessorCount();
  if (module == nullptr || processors < 4 || module->Size() < 4 * plan.partSize) {
    plan.workers = 0;
    return plan;
  }
  // The loop's thread and the writing thread do little besides.
  plan.workers = std::min<std::size_t>(processors - 2, 12);
  plan.inFlight = 2 * plan.workers + 2;
  return plan;
}

}  // namespace

int FormatInPlace(const CommandLine& commandLine, Platform& platform, OpenFiles& files, LayoutFunction layout) {
  BreakTrap& breakTrap = platform.breakTrap;
  FileSystem& fileSystem = platform.files;
  breakTrap.Arm();
  platform.console.Write("\n");

  const std::string sourceName = fileSystem.Resolve(commandLine.baseName + ".BAS");
  const std::string workName = fileSystem.Resolve(commandLine.baseName + ".@$@");
  const std::string backupName = fileSystem.Resolve(commandLine.baseName + ".BAK");

  if (breakTrap.Pending()) return kStatusBreak;
  files.source = fileSystem.OpenRead(sourceName);
  // One run at a time on a module: a second one, by any name, would share
  // the work file and the renames with this one.
  if (files.source && files.source->LockExclusive() == LockResult::Busy) {
    files.CloseQuietly();
    platform.console.Write("Error while opening files\n");
    platform.console.WriteError("tavlo: " + sourceName + " is busy: another run is re-indenting it\n");
    return kStatusError;
  }
  const FileStamp* opened = files.source ? files.source->Stamp() : nullptr;
  // A work file that is the module itself under another name (a link)
  // would destroy the module when it is replaced: that open must fail.
  if (opened != nullptr && !breakTrap.Pending() && !fileSystem.IsSameFile(sourceName, workName)) {
    files.work = fileSystem.CreateWork(workName, *opened);
  }
  if (breakTrap.Pending()) {
    files.CloseQuietly();
    return kStatusBreak;
  }
  if (!files.source || !files.work) {
    files.CloseQuietly();
    platform.console.Write("Error while opening files\n");
    return kStatusError;
  }

  LoopEnd end = LoopEnd::Break;
  std::size_t faultLine = 0;
  // A large module of a regular file is formatted in parts on several
  // threads; the screen, the work file and the alarm are served by one more.
  const std::unique_ptr<FileAtOffsets> atOffsets = layout == nullptr ? files.source->AtOffsets() : nullptr;
  const PartsPlan plan = PlanParts(atOffsets.get());
  std::optional<LineEnds> partsLineEnds;
  if (plan.workers != 0) partsLineEnds = FirstLineEnds(*atOffsets, 64 * 1024);
  if (partsLineEnds) {
    const LineEnds lineEnds = *partsLineEnds;
    WriteBehind behind(platform.console, files, platform.speaker, lineEnds);
    behind.LeaveGuardToCaller();
    std::exception_ptr loopError;
    try {
      const PartsEnd parts = FormatInParts(*atOffsets, lineEnds, behind, commandLine.settings, breakTrap, plan);
      end = parts.end;
      faultLine = parts.faultLine;
    } catch (...) {
      loopError = std::current_exception();
    }
    behind.Finish();
    if (loopError) std::rethrow_exception(loopError);
  } else {
    LineReader reader(*files.source, &breakTrap);
    // The guard, the screen, the work file and the alarm are served by a
    // second thread while the loop formats on.
    WriteBehind behind(platform.console, files, platform.speaker, reader.lineEnds(), files.source->ReadAgain());
    if (reader.Start() == ReadStatus::Ok) {
      // The loop's own error comes after whatever the writing thread met in
      // the lines before it.
      std::exception_ptr loopError;
      try {
        end = FormatLines(reader, behind.sink(), commandLine.settings, behind.speaker(), breakTrap, layout);
      } catch (...) {
        loopError = std::current_exception();
      }
      behind.Finish();
      if (loopError) std::rethrow_exception(loopError);
    }
    if (end == LoopEnd::Finished && !behind.guard().Finish()) faultLine = behind.guard().faultLine();
  }
  const bool sound = end != LoopEnd::Finished || faultLine == 0;

  // The module stays open, and so locked, until the last rename.
  files.FlushWork();
  if (end == LoopEnd::Finished && sound) files.work->Sync();
  const std::optional<FileStamp> written = files.work->Stamp();
  files.work->Close();
  files.work.reset();
  if (end == LoopEnd::Break) return kStatusBreak;

  // The names must still stand for the files of this run: the work file as
  // it was written, the module as it was read (an editor that saved it
  // meanwhile, by a rename or over it, must not have the edit undone).
  const std::optional<FileStamp> workNow = fileSystem.StampOf(workName, false);
  const bool workIntact = written && workNow && workNow->regular && workNow->SameFileAs(*written) &&
                          workNow->size == written->size;
  const std::optional<FileStamp> sourceNow = fileSystem.StampOf(sourceName, true);
  const bool sourceIntact = sourceNow && sourceNow->UnchangedFrom(*opened);
  if (!sound || !workIntact || !sourceIntact) {
    // Output that lost or gained code never takes the module's place, and
    // a file this run did not write is never removed.
    if (workIntact) fileSystem.Unlink(workName);
    if (!sourceIntact || !workIntact) {
      // A module that reads differently the second time was changed: that
      // is what the guard saw then.
      platform.console.Write(ChangedDuringTheRunText(sourceIntact ? workName : sourceName, sourceName) + "\n");
    } else {
      platform.console.Write(GuardFaultText(faultLine, sourceName) + "\n");
    }
    return kStatusError;
  }

  if (breakTrap.Pending()) return kStatusBreak;
  // The module is replaced only by renames, never by writing to it.
  fileSystem.Remove(backupName);  // a backup that cannot be deleted makes the rename below fail
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Rename(sourceName, backupName);
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Rename(workName, sourceName);
  fileSystem.SyncDirectoryOf(sourceName);
  return kStatusOk;
}

}  // namespace tavlo
