#include "driver/in_place.h"

#include <exception>

#include "driver/line_loop.h"
#include "driver/line_reader.h"
#include "driver/output_guard.h"
#include "driver/write_behind.h"

namespace tavlo {

void OpenFiles::FlushWork() {
  if (work && !workBuffer.empty()) {
    std::string pending;
    pending.swap(workBuffer);
    work->Write(pending);
    pending.clear();
    workBuffer.swap(pending);  // keep the capacity for the next block
  }
}

void OpenFiles::CloseQuietly() noexcept {
  source.reset();
  if (work) {
    try {
      FlushWork();
    } catch (...) {
    }
    try {
      work->Close();
    } catch (...) {
    }
    work.reset();
  }
  workBuffer.clear();
}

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
  // A work file that is the module itself under another name (a link) would
  // be emptied before the module is read: that open must fail.
  if (files.source && !breakTrap.Pending() && !fileSystem.IsSameFile(sourceName, workName)) {
    files.work = fileSystem.OpenWrite(workName);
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

  LineReader reader(*files.source, &breakTrap);
  LoopEnd end = LoopEnd::Break;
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
  OutputGuard& guard = behind.guard();
  const bool sound = end != LoopEnd::Finished || guard.Finish();

  files.source.reset();
  files.FlushWork();
  if (end == LoopEnd::Finished && sound) files.work->Sync();
  files.work->Close();
  files.work.reset();
  if (end == LoopEnd::Break) return kStatusBreak;
  if (!sound) {
    // Output that lost or gained code never takes the module's place.
    fileSystem.Remove(workName);
    platform.console.Write(GuardFaultText(guard.faultLine(), sourceName) + "\n");
    return kStatusError;
  }

  // The module is replaced only by renames, never by writing to it.
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Remove(backupName);  // a backup that cannot be deleted makes the rename below fail
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Rename(sourceName, backupName);
  if (breakTrap.Pending()) return kStatusBreak;
  fileSystem.Rename(workName, sourceName);
  fileSystem.SyncDirectoryOf(sourceName);
  return kStatusOk;
}

}  // namespace tavlo
