#include "cli/check_mode.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/guarded_format.h"
#include "engine/nesting_report.h"
#include "cli/dialect_hint_text.h"
#include "cli/exit_status.h"
#include "cli/module_replacement.h"
#include "cli/module_settings.h"
#include "cli/module_walk.h"
#include "engine/output_guard.h"
#include "diff/unified_diff.h"
#include "platform/in_memory.h"
#include "platform/ordered_pool.h"
#include "platform/worker_thread.h"
#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

using Entry = WalkEntry;

// Keeps every byte read through it, so the module is read only once.
class RecordingInput : public InputFile {
 public:
  RecordingInput(InputFile& input, std::string& bytes) : input_(input), bytes_(bytes) {}
  long Read(char* buffer, std::size_t size) override {
    const long got = input_.Read(buffer, size);
    if (got > 0) bytes_.append(buffer, static_cast<std::size_t>(got));
    return got;
  }

 private:
  InputFile& input_;
  std::string& bytes_;
};

// `name` in the directory of `file`: "src/B" beside "src/A".
std::string Beside(const std::string& file, const std::string& name) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? name : file.substr(0, slash + 1) + name;
}



// True when the output lost what follows the module's end: bytes after a
// Ctrl-Z other than padding, which the output does not end with.
bool LosesTextAfterCtrlZ(std::string_view source, std::string_view out) {
  const std::size_t end = source.find(kCtrlZ);
  if (end == std::string_view::npos) return false;
  const std::string_view rest = source.substr(end);
  if (rest.find_first_not_of(std::string_view("\x1a\0", 2)) == std::string_view::npos) return false;
  return !out.ends_with(rest);
}

// What became of one entry, to be said in its turn.
struct Outcome {
  bool looked = false;  // a module read and re-indented
  bool changed = false;
  bool broke = false;  // a break came first
  std::string out;     // for standard output
  std::string source;  // the module's bytes, kept only when its nesting went wrong
  std::string error;   // an error, for standard error
  std::string nesting;  // where the nesting went wrong, "PATH:LINE: message" lines
  std::string note;
  std::string hint;  // another dialect's words in a module with nesting errors
  std::vector<std::string> configProblems;
};

class ModuleRun {
 public:
  ModuleRun(const Options& options, Platform& platform)
      : options_(options), platform_(platform),
        writing_(options.mode == OptionMode::Write),
        walk_(platform.files, writing_, options.backup, platform.ignores, options.excludes) {}

  int Run() {
    if (writing_) platform_.breakTrap.Arm();
    for (const std::string& path : options_.paths) walk_.Add(path);
    walk_.Finish();
    const std::vector<Entry>& entries = walk_.entries();
    const std::size_t jobs = options_.jobs != 0 ? options_.jobs : ProcessorCount();
    // After a break every task still to run returns at once and touches
    // nothing (each asks first), but the modules in flight on other
    // threads, behind the one the break cut short, may still have been
    // replaced: every outcome is taken, so that each module replaced is
    // named, in the order of the walk, before the run ends.
    bool broke = false;
    RunInOrder<Outcome>(
        entries.size(), jobs, 2 * jobs, [&](std::size_t i) { return Process(entries[i]); },
        [&](std::size_t, Outcome& outcome) {
          if (outcome.broke) {
            broke = true;
          } else {
            Say(outcome);
          }
          return true;
        });
    if (broke || platform_.breakTrap.Pending()) return kStatusBreak;

    if (!options_.quiet) {
      std::string count = std::to_string(changed_) + " of " + std::to_string(looked_) +
                          (looked_ == 1 ? " module" : " modules") + (writing_ ? " re-indented" : " would change");
      if (errors_ > 0) count += ", " + std::to_string(errors_) + (errors_ == 1 ? " error" : " errors");
      platform_.console.Write(count + "\n");
    }
    if (errors_ > 0) return kStatusError;
    if (options_.mode == OptionMode::Check && nestingBroken_) return kStatusWouldChange;
    return changed_ > 0 && !writing_ ? kStatusWouldChange : kStatusOk;
  }

 private:
  void Say(const Outcome& outcome) {
    Console& console = platform_.console;
    for (const std::string& problem : outcome.configProblems) {
      if (configProblems_.insert(problem).second) Note(problem + "; it is not used");
    }
    if (!outcome.note.empty()) Note(outcome.note);
    if (!outcome.nesting.empty()) {
      platform_.console.Flush();
      platform_.console.WriteError(outcome.nesting);
      // --check checks the nesting too: a module laid out as it should be,
      // markers and all, still fails it.
      nestingBroken_ = true;
    }
    if (!outcome.hint.empty() && !hinted_) {
      // Once a run: the first module that needs it says what to try.
      hinted_ = true;
      platform_.console.WriteError(outcome.hint);
    }
    if (!outcome.error.empty()) {
      ++errors_;
      Note(outcome.error);
    }
    if (outcome.looked) ++looked_;
    if (outcome.changed) {
      ++changed_;
      if (!options_.quiet || options_.mode == OptionMode::Diff) console.Write(outcome.out);
    }
  }

  void Note(const std::string& text) {
    platform_.console.Flush();  // keeps the order of the two streams at a terminal
    platform_.console.WriteError("tavlo: " + text + "\n");
  }

  // Runs on a worker thread: touches nothing but the files of its entry.
  Outcome Process(const Entry& entry) const {
    Outcome outcome;
    if (platform_.breakTrap.Pending()) {
      outcome.broke = true;
      return outcome;
    }
    outcome.note = entry.note;
    outcome.error = entry.error;
    if (!entry.error.empty() || entry.file.empty()) return outcome;
    ModuleSettings settings;
    bool dialectChosen = options_.dialect.has_value();
    if (platform_.config != nullptr) {
      const ConfigFound found = platform_.config->For(entry.path);
      if (!found.broken.empty()) outcome.configProblems.push_back(found.broken);
      settings = SettingsFor(options_, found, entry.path);
      dialectChosen = dialectChosen || SettingTextsOf(found.values).dialect != nullptr;
    } else {
      settings = SettingsFor(options_, ConfigFound{}, entry.path);
    }
    for (std::string& problem : settings.unused) outcome.configProblems.push_back(std::move(problem));

    OpenFiles files;
    std::optional<FileStamp> made;  // the work file, once there is one of this run's
    ModuleNames names;
    // Every file of the module is named in the directory the walk saw it in.
    std::unique_ptr<Directory> directory;
    try {
      directory = walk_.Reopen(entry.directory);
      if (!directory) {
        outcome.error = ChangedDuringTheRunText(ShownPath(entry.path), ShownPath(entry.path));
        return outcome;
      }
      Module(entry, settings, *directory, files, names, made, outcome);
      if (!outcome.nesting.empty() && !dialectChosen && settings.format.dialect == Dialect::Qb) {
        outcome.hint = DialectHintText(entry.path, outcome.source);
      }
      outcome.source = std::string();
    } catch (const RuntimeError& error) {
      Fail(entry, ErrorText(error.kind()), directory.get(), files, names, made, outcome);
    } catch (const std::bad_alloc&) {
      // A module that needs more memory than there is is its own error
      // only: what it held is given back and the others are still done.
      Fail(entry, ErrorText(ErrorKind::OutOfStringSpace), directory.get(), files, names, made, outcome);
    }
    return outcome;
  }

  void Fail(const Entry& entry, std::string_view what, Directory* directory, OpenFiles& files,
            const ModuleNames& names, const std::optional<FileStamp>& made, Outcome& outcome) const {
    files.CloseQuietly();
    // The work file goes while the module still stands in its place; after
    // a rename that failed half way it holds the only new copy.
    if (made && directory != nullptr && directory->StampOf(names.source, false)) {
      RemoveOwnWork(*directory, names, made);
    }
    outcome.error = ShownPath(entry.path) + ": " + std::string(what);
  }

  void RemoveOwnWork(Directory& directory, const ModuleNames& names, const std::optional<FileStamp>& made) const {
    const std::optional<FileStamp> now = directory.StampOf(names.work, false);
    if (now && now->SameFileAs(*made)) directory.Unlink(names.work);
  }

  void Module(const Entry& entry, const ModuleSettings& settings, Directory& directory, OpenFiles& files,
              ModuleNames& names, std::optional<FileStamp>& made, Outcome& outcome) const {
    const std::string path = ShownPath(entry.path);  // as said
    names.source = entry.name;
    // Only a regular file: a named pipe would keep the run waiting for a
    // writer that never comes, a device would be read for ever. A module
    // to be written is read under its lock.
    const ModuleOpen open = writing_ ? OpenModuleLocked(directory, names.source, true, files)
                                     : (files.source = directory.OpenRegular(names.source))
                                           ? ModuleOpen::Opened
                                           : ModuleOpen::Failed;
    if (open == ModuleOpen::Busy) {
      outcome.error = path + " is busy: another run is re-indenting it";
      return;
    }
    if (open == ModuleOpen::Failed) {
      // A file that the walk saw and that is a link now is never read
      // through: the link may lead out of the tree.
      const EntryType type = directory.TypeOf(names.source, false);
      outcome.error = type == EntryType::Link      ? ChangedDuringTheRunText(path, path)
                      : type == EntryType::File    ? path + ": cannot be read"
                      : type == EntryType::Missing ? path + ": no such file or directory"
                                                   : path + ": not a regular file";
      return;
    }
    std::string source, out;
    RecordingInput input(*files.source, source);
    SilentSpeaker silent;  // no sound from many modules: nesting errors are told on standard error
    NestingReport nesting;
    const GuardedEnd end = FormatGuarded(input, settings.format, silent, platform_.breakTrap, out, &nesting);
    if (end.end == LoopEnd::Break) {
      outcome.broke = true;
      return;
    }
    if (end.utf16) {
      outcome.error = Utf16RefusalText(path);
      return;
    }
    char rest[4096];  // what lies after a Ctrl-Z belongs to the module too
    while (input.Read(rest, sizeof rest) > 0) {
    }
    if (end.faultLine != 0) {
      outcome.error = GuardFaultText(end.faultLine, path);
      return;
    }
    outcome.looked = true;
    outcome.nesting = DiagnosticLines(path, nesting.problems());
    if (!outcome.nesting.empty()) outcome.source = source;
    if (out == source) return;
    if (!writing_) {
      outcome.changed = true;
      Console& console = platform_.console;
      outcome.out = options_.mode == OptionMode::Diff ? UnifiedDiff(path, source, out, console.StdoutIsTerminal())
                                                      : path + "\n";
      return;
    }
    if (LosesTextAfterCtrlZ(source, out)) {
      outcome.error = path + ": the text after its Ctrl-Z would be lost; it is unchanged";
      return;
    }
    source = std::string();  // only the new text is needed from here on
    Write(entry, directory, files, names, made, out, outcome);
  }

  void Write(const Entry& entry, Directory& directory, OpenFiles& files, ModuleNames& names,
             std::optional<FileStamp>& made, const std::string& out, Outcome& outcome) const {
    const std::string path = ShownPath(entry.path);  // as said
    names.work = names.source + ".@$@";
    if (options_.backup) {
      names.backup = directory.Resolve(Stem(names.source) + ".BAK");
      if (directory.IsSameFile(names.source, names.backup)) {
        outcome.error = path + ": its backup " + Beside(entry.file, names.backup) +
                        " would be the module itself; it is unchanged";
        return;
      }
    }
    if (platform_.breakTrap.Pending()) {
      outcome.broke = true;
      return;
    }
    if (!CreateWorkFile(directory, names, files)) {
      outcome.error = path + ": the work file " + Beside(entry.file, names.work) + " cannot be made; it is unchanged";
      return;
    }
    made = files.work->Stamp();
    files.work->Write(out);
    const std::optional<FileStamp> written = CloseWorkFile(files, true);
    // The names must still stand for the files of this run: the module as
    // it was read under the lock, the work file as it was written.
    const NamesHeld held = CheckNamesHeld(directory, names, *files.source->Stamp(), written);
    if (!held.work || !held.source) {
      if (held.work) directory.Unlink(names.work);
      outcome.error = ChangedDuringTheRunText(held.source ? Beside(entry.file, names.work) : path, path);
      return;
    }
    if (platform_.breakTrap.Pending()) {
      RemoveOwnWork(directory, names, made);
      outcome.broke = true;
      return;
    }
    // Once begun, the renames are one step that a break does not cut: a
    // break between them would leave the module as its backup, with the
    // new text under the work file's name, and neither named.
    const NoBreakTrap uncut;
    PutWorkInPlace(directory, uncut, names, options_.backup);
    outcome.changed = true;
    outcome.out = path + "\n";
  }

  const Options& options_;
  Platform& platform_;
  bool writing_;
  ModuleWalk walk_;
  std::set<std::string> configProblems_;
  std::size_t looked_ = 0;
  std::size_t changed_ = 0;
  std::size_t errors_ = 0;
  bool nestingBroken_ = false;
  bool hinted_ = false;
};

}  // namespace

int RunOnModules(const Options& options, Platform& platform) {
  return ModuleRun(options, platform).Run();
}

}  // namespace tavlo
