#include "cli/module_walk.h"

#include <algorithm>
#include <string_view>

#include "cli/module_replacement.h"
#include "text/text.h"

namespace tavlo {
namespace {

std::string Join(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

}  // namespace

bool IsModuleName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot);
  return EqualsUpper(extension, ".BAS") || EqualsUpper(extension, ".BI") || EqualsUpper(extension, ".BM");
}

ModuleWalk::ModuleWalk(FileSystem& files, bool writing, bool backup, const IgnoreRules* ignores,
                       const std::vector<std::string>& excludes)
    : files_(files), writing_(writing), backup_(backup), ignores_(ignores), excludeUsed_(excludes.size(), false) {
  excludes_.reserve(excludes.size());
  for (const std::string& pattern : excludes) excludes_.emplace_back(pattern);
}

void ModuleWalk::Finish() {
  for (std::size_t i = 0; i < excludes_.size(); ++i) {
    if (excludeUsed_[i]) continue;
    const std::string& pattern = excludes_[i].pattern();
    entries_.push_back(
        WalkEntry{pattern, {}, {}, "--exclude " + ShownPath(pattern) + " matches nothing", kNoDirectory, {}});
  }
}

std::string ShownPath(std::string_view path) {
  constexpr std::string_view kDigits = "01234567";
  const bool plain = std::none_of(path.begin(), path.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (plain) return std::string(path);
  std::string shown = "\"";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += '\\';
      shown += kDigits[byte >> 6];
      shown += kDigits[(byte >> 3) & 7];
      shown += kDigits[byte & 7];
    } else {
      shown += c;
    }
  }
  shown += '"';
  return shown;
}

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
  entries_.push_back(WalkEntry{path, path, ShownPath(path) + ": " + std::string(what), {}, kNoDirectory, {}});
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
  // The folder named is walked even when its work tree ignores it, but
  // not when its rules cannot be read: what they leave out is unknown.
  WorkTreeFound tree;
  if (ignores_ != nullptr) tree = ignores_->Find(path);
  if (!tree.error.empty()) {
    AddError(path, "not walked, since what git ignores there is unknown: " + tree.error);
    return;
  }
  // A folder that its work tree ignores, named all the same, is walked
  // with hidden names and --exclude alone leaving things out: its rules
  // would leave out all of it.
  if (tree.rules && !tree.below.empty()) {
    const IgnoreAnswer answer = tree.rules->Ask(tree.below.substr(0, tree.below.size() - 1));
    if (!answer.error.empty()) {
      AddError(path, "not walked, since what git ignores there is unknown: " + answer.error);
      return;
    }
    if (answer.ignored) tree.rules.reset();
  }
  taken_ = 0;
  excluded_ = 0;
  Walk(*top, AddDirectory(kNoDirectory, path, *top), path, Place{"", tree.rules.get(), tree.below});
  if (taken_ == 0 && excluded_ > 0) AddError(path, "--exclude leaves nothing here to re-indent");
}

bool ModuleWalk::LeftOut(const Place& place, const std::string& name, const std::string& path, bool directory) {
  if (name.starts_with('.')) return true;  // hidden, as .git is
  const std::string below = place.below + name;
  bool excluded = false;
  for (std::size_t i = 0; i < excludes_.size(); ++i) {
    if (excludes_[i].Matches(below, directory)) {
      excludeUsed_[i] = true;
      excluded = true;
    }
  }
  if (excluded) {
    ++excluded_;
    return true;
  }
  if (place.rules == nullptr) return false;
  const IgnoreAnswer answer = place.rules->Ask(place.inTree + name);
  if (!answer.error.empty()) {
    AddError(path, std::string(directory ? "not walked" : "left as it is") +
                       ", since what git ignores there is unknown: " + answer.error);
    return true;
  }
  return answer.ignored;
}

// Goes down through the directories themselves, held open from the top
// to the one listed (only those), never through a link: a directory
// swapped for a link meanwhile is not followed.
void ModuleWalk::Walk(Directory& directory, std::size_t index, const std::string& path, Place place) {
  std::vector<std::string> names;
  if (!directory.List(names)) {
    AddError(path, "cannot be read");
    return;
  }
  std::sort(names.begin(), names.end());
  // A folder below that holds a repository of its own (a submodule, a
  // nested clone) has that repository's rules.
  std::unique_ptr<WorkTreeIgnores> nested;
  if (ignores_ != nullptr && !place.below.empty() && std::binary_search(names.begin(), names.end(), ".git")) {
    WorkTreeFound tree = ignores_->Find(path);
    if (!tree.error.empty()) {
      AddError(path, "not walked, since what git ignores there is unknown: " + tree.error);
      return;
    }
    nested = std::move(tree.rules);
    place.rules = nested.get();
    place.inTree = tree.below;
  }
  for (const std::string& name : names) {
    const std::string entryPath = Join(path, name);
    EntryType type = directory.TypeOf(name, false);
    if (type == EntryType::Directory) {
      if (LeftOut(place, name, entryPath, true)) continue;
      if (place.rules != nullptr) {
        if (const std::string problem = place.rules->Unreadable(place.inTree + name); !problem.empty()) {
          AddError(entryPath, "not walked, since what git ignores there is unknown: " + problem);
          continue;
        }
      }
      if (const std::unique_ptr<Directory> below = directory.OpenDirectory(name)) {
        Walk(*below, AddDirectory(index, name, *below), entryPath,
             Place{place.below + name + "/", place.rules, place.inTree + name + "/"});
        continue;
      }
      type = directory.TypeOf(name, false);  // it may have become a link since
      if (type == EntryType::Directory) {
        AddError(entryPath, "cannot be read");
        continue;
      }
    }
    if (!IsModuleName(name) || LeftOut(place, name, entryPath, false)) continue;
    ++taken_;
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
