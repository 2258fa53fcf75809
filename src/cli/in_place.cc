#include "cli/in_place.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "parallel/format_in_parts.h"
#include "engine/line_loop.h"
#include "engine/nesting_report.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"
#include "engine/line_reader.h"
#include "cli/module_replacement.h"
#include "engine/verbatim_region.h"
#include "engine/output_guard.h"
#include "parallel/write_behind.h"

namespace tavlo {

namespace {

// How a module read at offsets is formatted: in parts where it is large
// enough and the processors allow.
PartsPlan PlanFor(const FileAtOffsets* module, std::size_t processors) {
  PartsPlan plan;
  plan.workers = 0;
  if (module == nullptr) return plan;
  return PlanParts(processors, module->Size());
}

// Passes tones on and counts them.
class CountingSpeaker : public Speaker {
 public:
  explicit CountingSpeaker(Speaker& speaker) : speaker_(speaker) {}
  void Queue(int hertz, int ticks) override {
    ++tones_;
    speaker_.Queue(hertz, ticks);
  }
  void Silence() override { speaker_.Silence(); }
  std::size_t tones() const { return tones_; }

 private:
  Speaker& speaker_;
  std::size_t tones_ = 0;
};

// Takes the lines of a pass that only follows the nesting.
class NoLines : public LineSink {
 public:
  void WriteLine(std::string_view) override {}
  void WriteLaidOut(std::size_t, std::string_view, std::size_t, std::string_view) override {}
};

// Says on standard error, as "NAME.BAS:LINE: message", where the nesting of
// the module that `source` read went wrong, from a second reading of it
// (none for a pipe, which cannot be read again).
void TellWhereTheNestingWentWrong(const InputFile& source, const FormatSettings& settings, const std::string& name,
                                  Platform& platform) {
  const std::unique_ptr<InputFile> again = source.ReadAgain();
  if (!again) return;
  LineReader reader(*again, nullptr);
  if (reader.Start() != ReadStatus::Ok) return;
  NoLines none;
  SilentSpeaker silent;
  NoBreakTrap noBreak;
  NestingReport nesting;
  try {
    FormatLines(reader, none, settings, silent, noBreak, &nesting);
  } catch (const RuntimeError&) {
    return;  // the module changed since: nothing sure can be said
  }
  platform.console.Flush();
  platform.console.WriteError(DiagnosticLines(name, nesting.problems()));
}

}  // namespace

int FormatInPlace(const CommandLine& commandLine, Platform& platform, OpenFiles& files) {
  // The alarm sounds once for each nesting error: only a run that heard it
  // looks at the module again to say where.
  CountingSpeaker alarm(platform.speaker);
  BreakTrap& breakTrap = platform.breakTrap;
  FileSystem& fileSystem = platform.files;
  breakTrap.Arm();
  platform.console.Write("\n");

  const std::string sourceName = fileSystem.Resolve(commandLine.baseName + ".BAS");
  // Every step names its files in the module's directory, held open, so
  // that a directory renamed or swapped for a link meanwhile leads no step
  // elsewhere. A module that is a link is written through: the file it
  // leads to is replaced beside its own name, with its own work file and
  // backup, and the link stays a link.
  PathParts where = SplitPath(sourceName);
  std::string stem = SplitPath(commandLine.baseName).name;
  std::unique_ptr<Directory> directory = fileSystem.OpenDirectory(where.directory);
  if (directory && directory->TypeOf(where.name, false) == EntryType::Link) {
    const std::string target = directory->LinkTarget(where.name);
    directory.reset();
    if (!target.empty()) {
      where = SplitPath(target);
      stem = where.name.substr(0, where.name.find('.'));
      if (stem.empty()) stem = where.name;
      directory = fileSystem.OpenDirectory(where.directory);
    }
  }
  ModuleNames names;
  if (directory) {
    names.source = where.name;
    names.work = directory->Resolve(stem + ".@$@");
    names.backup = directory->Resolve(stem + ".BAK");
  }
  const std::string shownWork =
      where.directory == "." ? names.work : (where.directory == "/" ? "/" : where.directory + "/") + names.work;

  if (breakTrap.Pending()) return kStatusBreak;
  const ModuleOpen open =
      directory ? OpenModuleLocked(*directory, names.source, false, files) : ModuleOpen::Failed;
  if (open == ModuleOpen::Busy) {
    files.CloseQuietly();
    platform.console.Write("Error while opening files\n");
    platform.console.WriteError("tavlo: " + sourceName + " is busy: another run is re-indenting it\n");
    return kStatusError;
  }
  // A large module of a regular file is formatted in parts on several
  // threads, read at offsets; the screen, the work file and the alarm are
  // served by one more. Any other is read as a stream. Either way its first
  // bytes are looked at before the work file is made: UTF-16 text is
  // refused as a module that cannot be opened is, nothing made or renamed.
  std::unique_ptr<FileAtOffsets> atOffsets;
  std::optional<LineEnds> partsLineEnds;
  PartsPlan plan;
  plan.workers = 0;
  std::optional<LineReader> reader;
  bool started = false;
  if (open == ModuleOpen::Opened && !breakTrap.Pending()) {
    atOffsets = files.source->AtOffsets();
    plan = PlanFor(atOffsets.get(), platform.processors);
    if (plan.workers != 0) partsLineEnds = FirstLineEnds(*atOffsets, 64 * 1024);
    bool utf16 = false;
    if (partsLineEnds) {
      char first[2];
      utf16 = StartsWithUtf16Mark(std::string_view(first, atOffsets->ReadAt(0, first, sizeof first)));
    } else {
      reader.emplace(*files.source, &breakTrap);
      started = reader->Start() == ReadStatus::Ok;
      utf16 = started && reader->StartsWithUtf16Mark();
    }
    if (utf16) {
      files.CloseQuietly();
      platform.console.Write("Error while opening files\n");
      platform.console.WriteError("tavlo: " + Utf16RefusalText(sourceName) + "\n");
      return kStatusError;
    }
    if (partsLineEnds || started) CreateWorkFile(*directory, names, files);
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
  const FileStamp& opened = *files.source->Stamp();

  LoopEnd end = LoopEnd::Break;
  std::size_t faultLine = 0;
  if (partsLineEnds) {
    const LineEnds lineEnds = *partsLineEnds;
    WriteBehind behind(platform.console, files, alarm, lineEnds);
    behind.LeaveGuardToCaller();
    std::exception_ptr loopError;
    try {
      const GuardedEnd parts = FormatInParts(*atOffsets, lineEnds, behind, commandLine.settings, breakTrap, plan);
      end = parts.end;
      faultLine = parts.faultLine;
    } catch (...) {
      loopError = std::current_exception();
    }
    behind.Finish();
    if (loopError) std::rethrow_exception(loopError);
  } else {
    // The guard, the screen, the work file and the alarm are served by a
    // second thread while the loop formats on, the guard against a second
    // reading of the module; on one processor by the loop's own, stretch by
    // stretch, the guard against the lines the loop reads.
    const bool ownThread = platform.processors > 1;
    WriteBehind behind(platform.console, files, alarm, reader->lineEnds(),
                       ownThread ? files.source->ReadAgain() : nullptr, WriteBehind::kWorkBlock,
                       ownThread ? WriteBehind::Writer::OwnThread : WriteBehind::Writer::LoopThread);
    if (started) {
      // The loop's own error comes after whatever the writing thread met in
      // the lines before it.
      std::exception_ptr loopError;
      try {
        end = FormatLines(*reader, behind.sink(), commandLine.settings, behind.speaker(), breakTrap);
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
  const std::optional<FileStamp> written = CloseWorkFile(files, end == LoopEnd::Finished && sound);
  if (end == LoopEnd::Break) return kStatusBreak;

  // The names must still stand for the files of this run: the work file as
  // it was written, the module as it was read (an editor that saved it
  // meanwhile, by a rename or over it, must not have the edit undone).
  const NamesHeld held = CheckNamesHeld(*directory, names, opened, written);
  if (!sound || !held.work || !held.source) {
    // Output that lost or gained code never takes the module's place, and
    // a file this run did not write is never removed.
    if (held.work) directory->Unlink(names.work);
    if (!held.source || !held.work) {
      // A module that reads differently the second time was changed: that
      // is what the guard saw then.
      platform.console.Write(ChangedDuringTheRunText(held.source ? shownWork : sourceName, sourceName) + "\n");
    } else {
      platform.console.Write(GuardFaultText(faultLine, sourceName) + "\n");
    }
    return kStatusError;
  }

  // The module is replaced only by renames, never by writing to it.
  if (PutWorkInPlace(*directory, breakTrap, names, true) == RenamesEnd::Break) return kStatusBreak;
  if (alarm.tones() != 0) TellWhereTheNestingWentWrong(*files.source, commandLine.settings, sourceName, platform);
  return kStatusOk;
}

}  // namespace tavlo
