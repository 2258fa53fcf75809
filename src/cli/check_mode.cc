#include "cli/check_mode.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/guarded_format.h"
#include "cli/exit_status.h"
#include "engine/output_guard.h"
#include "diff/unified_diff.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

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

bool EndsInBas(std::string_view name) { return name.size() >= 4 && EqualsUpper(name.substr(name.size() - 4), ".BAS"); }

std::string Join(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

class Checker {
 public:
  Checker(const Options& options, Platform& platform, LayoutFunction layout)
      : options_(options), platform_(platform), layout_(layout) {}

  int Run() {
    for (const std::string& path : options_.paths) {
      switch (platform_.files.TypeOf(path, true)) {
        case EntryType::Missing:
          Error(path, "no such file or directory");
          break;
        case EntryType::Directory:
          Walk(path);
          break;
        default:
          Check(path);  // a module named on the command line, whatever its name
          break;
      }
    }
    std::string count = std::to_string(changed_) + " of " + std::to_string(checked_) +
                        (checked_ == 1 ? " module" : " modules") + " would change";
    if (errors_ > 0) count += ", " + std::to_string(errors_) + (errors_ == 1 ? " error" : " errors");
    platform_.console.Write(count + "\n");
    if (errors_ > 0) return kStatusError;
    return changed_ > 0 ? kStatusWouldChange : kStatusOk;
  }

 private:
  void Error(const std::string& path, std::string_view what) { Complain(path + ": " + std::string(what)); }

  void Complain(const std::string& text) {
    ++errors_;
    platform_.console.Flush();  // keeps the order of the two streams at a terminal
    platform_.console.WriteError("tavlo: " + text + "\n");
  }

  void Walk(const std::string& directory) {
    std::vector<std::string> names;
    if (!platform_.files.ListDirectory(directory, names)) {
      Error(directory, "cannot be read");
      return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = Join(directory, name);
      EntryType type = platform_.files.TypeOf(path, false);
      if (type == EntryType::Directory) {
        Walk(path);
        continue;
      }
      if (!EndsInBas(name)) continue;
      // A link to a module is read; a link to a directory is not followed,
      // so a link back up the tree cannot loop.
      if (type == EntryType::Link) type = platform_.files.TypeOf(path, true);
      if (type == EntryType::Directory) continue;
      if (type == EntryType::File) {
        Check(path);
      } else {
        Error(path, "cannot be read");
      }
    }
  }

  // A module that needs more memory than there is is its own error only:
  // what it held is given back and the others are still checked.
  void Check(const std::string& path) {
    try {
      CheckModule(path);
    } catch (const std::bad_alloc&) {
      Error(path, ErrorText(ErrorKind::OutOfStringSpace));
    }
  }

  void CheckModule(const std::string& path) {
    // Only a regular file: a named pipe would keep the check waiting for a
    // writer that never comes, a device would be read for ever.
    std::unique_ptr<InputFile> file = platform_.files.OpenRegular(path);
    if (!file) {
      Error(path, platform_.files.TypeOf(path, true) == EntryType::File ? "cannot be read" : "not a regular file");
      return;
    }
    std::string source, out;
    RecordingInput input(*file, source);
    GuardedEnd end;
    // A run-time error ends this module only: the others are still checked.
    try {
      end = FormatGuarded(input, options_.settings, silent_, platform_.breakTrap, layout_, out);
      char rest[4096];  // what lies after a Ctrl-Z belongs to the module too
      while (input.Read(rest, sizeof rest) != 0) {
      }
    } catch (const RuntimeError& error) {
      Error(path, ErrorText(error.kind()));
      return;
    }
    if (end.faultLine != 0) {
      Complain(GuardFaultText(end.faultLine, path));
      return;
    }
    ++checked_;
    if (out == source) return;
    ++changed_;
    Console& console = platform_.console;
    if (options_.mode == OptionMode::Diff) {
      console.Write(UnifiedDiff(path, source, out, console.StdoutIsTerminal()));
    } else {
      console.Write(path + "\n");
    }
  }

  const Options& options_;
  Platform& platform_;
  LayoutFunction layout_;
  SilentSpeaker silent_;  // checking makes no sound: nesting errors show in the diff
  std::size_t checked_ = 0;
  std::size_t changed_ = 0;
  std::size_t errors_ = 0;
};

}  // namespace

int RunCheck(const Options& options, Platform& platform, LayoutFunction layout) {
  return Checker(options, platform, layout).Run();
}

}  // namespace tavlo
