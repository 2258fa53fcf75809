#include "cli/module_walk.h"

#include <algorithm>
#include <string_view>

#include "cli/module_replacement.h"
#include "text/text.h"

namespace tavlo {
namespace {

bool EndsInBas(std::string_view name) { return name.size() >= 4 && EqualsUpper(name.substr(name.size() - 4), ".BAS"); }

std::string Join(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

}  // namespace

std::string Stem(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1
             ? path
             : path.substr(0, dot);
}

void ModuleWalk::Add(const std::string& path) {
  switch (files_.TypeOf(path, true)) {
    case EntryType::Missing:
      AddError(path, "no such file or directory");
      break;
    case EntryType::Directory:
      WalkFrom(path);
      break;
    default:
      AddModuleAt(path, files_.LinkTarget(path));  // a module named on the command line, whatever its name
      break;
  }
}

void ModuleWalk::AddError(const std::string& path, std::string_view what) {
  entries_.push_back(WalkEntry{path, path, path + ": " + std::string(what), {}, kNoDirectory, {}});
}

std::size_t ModuleWalk::AddDirectory(std::size_t parent, const std::string& name, const Directory& directory) {
  directories_.push_back(WalkedDirectory{parent, name, directory.Stamp()});
  return directories_.size() - 1;
}

void ModuleWalk::WalkFrom(const std::string& path) {
  const std::unique_ptr<Directory> top = files_.OpenDirectory(path);
  if (!top) {
    AddError(path, "cannot be read");
    return;
  }
  Walk(*top, AddDirectory(kNoDirectory, path, *top), path);
}

// Goes down through the directories themselves, held open from the top
// to the one listed (only those), never through a link: a directory
// swapped for a link meanwhile is not followed.
void ModuleWalk::Walk(Directory& directory, std::size_t index, const std::string& path) {
  std::vector<std::string> names;
  if (!directory.List(names)) {
    AddError(path, "cannot be read");
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string entryPath = Join(path, name);
    EntryType type = directory.TypeOf(name, false);
    if (type == EntryType::Directory) {
      if (const std::unique_ptr<Directory> below = directory.OpenDirectory(name)) {
        Walk(*below, AddDirectory(index, name, *below), entryPath);
        continue;
      }
      type = directory.TypeOf(name, false);  // it may have become a link since
      if (type == EntryType::Directory) {
        AddError(entryPath, "cannot be read");
        continue;
      }
    }
    if (!EndsInBas(name)) continue;
    // A link to a module is read; a link to a directory is not followed,
    // so a link back up the tree cannot loop.
    if (type == EntryType::Link) {
      type = directory.TypeOf(name, true);
      if (type == EntryType::Directory) continue;
      const std::string target = type == EntryType::File ? directory.LinkTarget(name) : std::string();
      if (target.empty()) {
        AddError(entryPath, "cannot be read");
      } else {
        AddModuleAt(entryPath, target);
      }
      continue;
    }
    if (type == EntryType::File) {
      WalkEntry entry{entryPath, entryPath, {}, {}, index, name};
      AddModule(std::move(entry), writing_ ? directory.StampOf(name, false) : std::nullopt);
    } else {
      AddError(entryPath, "cannot be read");
    }
  }
}

// A module named on the command line, or the file a link of the walk
// leads to: it is found in its own directory, opened by its path.
void ModuleWalk::AddModuleAt(const std::string& path, const std::string& file) {
  const PathParts where = SplitPath(file);
  const std::unique_ptr<Directory> directory = files_.OpenDirectory(where.directory);
  if (!directory) {
    AddError(path, "cannot be read");
    return;
  }
  WalkEntry entry{path, file, {}, {}, AddDirectory(kNoDirectory, where.directory, *directory), where.name};
  AddModule(std::move(entry), directory->StampOf(where.name, false));
}

// A module to be written is named by the file itself, not by a link to
// it, and is written once however many paths lead to it; its backup must
// be no other module's or backup of this run.
void ModuleWalk::AddModule(WalkEntry entry, const std::optional<FileStamp>& stamp) {
  const std::string& path = entry.path;
  if (writing_) {
    if (stamp) {
      const auto [first, added] = modules_.try_emplace(stamp->identity, path);
      if (!added) {
        entry.note = path + ": the same module as " + first->second + ", written once";
        entry.file.clear();
      }
    }
    if (backup_ && !entry.file.empty()) {
      const std::string module = upper(entry.file);
      const std::string backup = upper(Stem(entry.file) + ".BAK");
      const auto used = names_.find(backup);
      if (used != names_.end() || names_.count(module) > 0) {
        const std::string other = used != names_.end() ? used->second : names_.at(module);
        entry.error = path + ": its backup would be the same file as " + other + "'s; it is unchanged";
      } else {
        names_.emplace(module, path);
        names_.emplace(backup, path);
      }
    }
  }
  entries_.push_back(std::move(entry));
}

// The directory that the walk saw, opened again from the top through each
// directory below it, never through a link; nullptr when one of them is
// no longer the directory the walk saw there. At most two are open at
// once.
std::unique_ptr<Directory> ModuleWalk::Reopen(std::size_t index) const {
  const WalkedDirectory& walked = directories_[index];
  std::unique_ptr<Directory> directory;
  if (walked.parent == kNoDirectory) {
    directory = files_.OpenDirectory(walked.name);
  } else if (const std::unique_ptr<Directory> parent = Reopen(walked.parent)) {
    directory = parent->OpenDirectory(walked.name);
  }
  if (directory && !directory->Stamp().SameFileAs(walked.stamp)) directory.reset();
  return directory;
}

}  // namespace tavlo
