/*
 * Keeps a file system in maps and sets keyed by name, and hands out readers, writers and
 * directories that work on it. A reader takes a copy of the bytes when it is opened, while a
 * writer appends straight to the map entry, so what was written before a failure stays to be
 * looked at. A directory holds a name prefix and passes the joined names on to the file system.
 * The file system's methods lock one recursive mutex, because they call one another, and most note
 * the call in a log before they can fail. Readers, writers and directories refer back to the file
 * system and must not outlive it.
 */
#include "fake_platform.h"

#include <algorithm>

#include "cli/run.h"
#include "platform/in_memory.h"
#include "text/runtime_error.h"
#include "text/text.h"

namespace tavlo {
namespace {

// The bytes of a file as they were when it was opened, read at any offset.
class OwnedBytesAtOffsets : public FileAtOffsets {
 public:
  explicit OwnedBytesAtOffsets(std::string bytes) : bytes_(std::move(bytes)), view_(bytes_) {}
  std::uint64_t Size() const override { return view_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
    return view_.ReadAt(offset, buffer, size);
  }

 private:
  // Must stay declared before view_: members are initialised in this order, and view_ is built
  // from this string after the bytes have been moved into it.
  std::string bytes_;
  BytesAtOffsets view_;
};

// Its bytes are a copy, so a later write, rename or removal under the name does not change what is
// read. The settings chunkSize, onRead, readAgain and readAtOffsets are looked up in the owner at
// the time of the call, so a test may change them while the file is open.
class MemoryInputFile : public InputFile {
 public:
  // For standard input and second readers. Stamp() stays null and the lock is granted, and
  // MemoryDirectory::CreateWork refuses such an input as its model.
  MemoryInputFile(std::string bytes, const MemoryFileSystem& owner, bool again = false)
      : bytes_(std::move(bytes)), owner_(owner), again_(again) {}
  MemoryInputFile(std::string bytes, const MemoryFileSystem& owner, const FileStamp& stamp, bool busy,
                  std::vector<FileAttribute> attributes)
      : bytes_(std::move(bytes)), owner_(owner), again_(false), stamp_(stamp), busy_(busy),
        attributes_(std::move(attributes)) {}

  std::vector<FileAttribute> Attributes() const override { return attributes_; }

  // The pointer leads into this object and is good only while the object lives.
  const FileStamp* Stamp() const override { return stamp_ ? &*stamp_ : nullptr; }
  LockResult LockExclusive() override { return busy_ ? LockResult::Busy : LockResult::Locked; }

  // Sixteen bytes with a chunkSize of 7 and a large buffer come out as 7, 7 and 2, then 0 for the
  // end. The position never passes the size, so the subtraction below cannot wrap.
  long Read(char* buffer, std::size_t size) override {
    const std::lock_guard<std::recursive_mutex> hold(owner_.mutex());
    if (!again_) ++owner_.streamReads;
    // The hook runs before position_ moves, so a Read repeated after an interruption gets the same
    // bytes. The interrupted Read has been counted by then. The mutex is held here; being
    // recursive, it lets the hook call the file system from this thread.
    if (!again_ && owner_.onRead && owner_.onRead()) return kInterrupted;
    const std::size_t count = std::min({size, owner_.chunkSize, bytes_.size() - position_});
    std::copy_n(bytes_.data() + position_, count, buffer);
    position_ += count;
    return static_cast<long>(count);
  }

  // The second reader begins at the first byte, however far this one has come. It carries no stamp
  // and no attributes, but chunkSize still limits its reads.
  std::unique_ptr<InputFile> ReadAgain() const override {
    if (!owner_.readAgain) return nullptr;
    return std::make_unique<MemoryInputFile>(bytes_, owner_, true);
  }

  std::unique_ptr<FileAtOffsets> AtOffsets() const override {
    if (!owner_.readAtOffsets) return nullptr;
    return std::make_unique<OwnedBytesAtOffsets>(bytes_);
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  const MemoryFileSystem& owner_;
  bool again_;  // a second reader: not interrupted, and not counted by onRead
  std::optional<FileStamp> stamp_;
  bool busy_ = false;
  std::vector<FileAttribute> attributes_;
};

class MemoryOutputFile : public OutputFile {
 public:
  // The inode is fetched once and kept, so the stamp still names the same file after a rename.
  // CreateWork must erase the old inode before this runs, or the new file would take over the
  // identity of the one it replaces.
  MemoryOutputFile(std::string name, MemoryFileSystem& owner)
      : name_(std::move(name)), owner_(owner), inode_(owner_.InodeOf(name_)) {}

  // Built from the writer's own fields and not from the map; the size counts what this writer has
  // written. Permissions and time of change keep their defaults.
  std::optional<FileStamp> Stamp() const override {
    FileStamp stamp;
    stamp.identity = FileIdentity(inode_);
    stamp.regular = true;
    stamp.size = written_;
    return stamp;
  }

  // Bytes go to the entry under the name given at creation, which a rename does not update, so
  // writing belongs before the rename.
  void Write(std::string_view bytes) override {
    const std::lock_guard<std::recursive_mutex> hold(owner_.mutex());
    if (closed_) throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::WriteWork);
    std::size_t room = bytes.size();
    // The limit counts bytes over all files. With a limit of 10 and 8 written, a Write of 5 has
    // room for 2: those are kept and the error follows. The min keeps the unsigned subtraction
    // from wrapping if the limit is set below what is already written.
    if (owner_.diskFullAfter) room = *owner_.diskFullAfter - std::min(owner_.bytesWritten, *owner_.diskFullAfter);
    const std::size_t kept = std::min(room, bytes.size());
    owner_.files[name_].append(bytes.substr(0, kept));
    owner_.bytesWritten += kept;
    written_ += kept;
    if (kept < bytes.size()) throw RuntimeError(ErrorKind::DiskFull, ErrorSite::WriteWork);
  }
  void Sync() override {
    const std::lock_guard<std::recursive_mutex> hold(owner_.mutex());
    owner_.log.push_back("sync " + name_);
  }
  void Close() override {
    const std::lock_guard<std::recursive_mutex> hold(owner_.mutex());
    // A repeated Close does nothing, so the log holds one "close" for each writer.
    if (closed_) return;
    closed_ = true;
    owner_.log.push_back("close " + name_);
  }

 private:
  std::string name_;
  MemoryFileSystem& owner_;
  std::uint64_t inode_;
  std::uint64_t written_ = 0;
  bool closed_ = false;
};

// What a file has under the name `from` goes with it to `to`.
template <typename Map>
void MoveEntry(Map& map, const std::string& from, const std::string& to) {
  // Nothing happens when `from` has no entry. An entry already under `to` would stay, since insert
  // does not overwrite; Replace erases the target's entries first for that reason.
  if (auto moved = map.extract(from)) {
    moved.key() = to;
    map.insert(std::move(moved));
  }
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperByte(x) == UpperByte(y);
         });
}

}  // namespace

// Any name gets a number, a directory's too. The counter only rises, so a number given up by
// Remove or CreateWork is not handed out again and a new file under an old name can be told from
// the former one.
std::uint64_t MemoryFileSystem::InodeOf(const std::string& name) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  auto [entry, added] = inodes.try_emplace(name, nextInode_);
  if (added) ++nextInode_;
  return entry->second;
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenRead(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("open-read " + path);
  std::string target = path;
  // The bound of 8 ends a loop of links. failOpen below is asked for the name as given, but locks
  // and attributes for the name at the end of the chain.
  for (int hops = 0; hops < 8 && links.count(target) > 0; ++hops) target = links.at(target);
  const auto found = files.find(target);
  if (found == files.end() || failOpen.count(path) > 0) return nullptr;
  const auto attributesOf = attributes.find(target);
  // The stamp has a value here, because the target was just found in `files` under the same lock.
  return std::make_unique<MemoryInputFile>(
      found->second, *this, *StampOf(target, false), busy.count(target) > 0,
      attributesOf == attributes.end() ? std::vector<FileAttribute>{} : attributesOf->second);
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenRegular(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  // Logged here because OpenRead is not reached; either way the log gets one "open-read" line.
  if (pipes.count(path) > 0) {
    log.push_back("open-read " + path);
    return nullptr;
  }
  return OpenRead(path);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateWork(const std::string& path, const FileStamp& like) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("open-write " + path);
  // Tested before anything changes, so a failed open leaves an existing file as it was.
  if (failOpen.count(path) > 0) return nullptr;
  files[path].clear();
  attributes.erase(path);
  // Without its old inode the name gets a new one from the writer's constructor, which makes this
  // a different file to anyone comparing stamps.
  inodes.erase(path);
  versions.erase(path);
  permissions[path] = like.permissions;
  return std::make_unique<MemoryOutputFile>(path, *this);
}

std::unique_ptr<InputFile> MemoryFileSystem::StandardInput() {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("open-stdin");
  return std::make_unique<MemoryInputFile>(stdinText, *this);
}

bool MemoryFileSystem::Remove(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("remove " + path);
  if (readOnly.count(path) > 0) return false;
  // The file goes with its identity: a file made later under the name is another.
  inodes.erase(path);
  return files.erase(path) > 0;
}

// Unlike Remove, this does not ask readOnly.
bool MemoryFileSystem::Unlink(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("unlink " + path);
  inodes.erase(path);
  return files.erase(path) > 0;
}

// All checks come before the first change, so a failed rename leaves every table as it was. A name
// renamed to itself is "File already exists", since source and target are both found.
void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("rename " + from + " " + to);
  if (files.count(from) == 0) throw RuntimeError(ErrorKind::FileNotFound, ErrorSite::RenameSource);
  if (files.count(to) > 0) throw RuntimeError(ErrorKind::FileAlreadyExists, ErrorSite::RenameSource);
  if (failRename.count(from) > 0 || failRename.count(to) > 0) {
    throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::RenameSource);
  }
  auto node = files.extract(from);
  node.key() = to;
  files.insert(std::move(node));
  MoveEntry(versions, from, to);
  MoveEntry(inodes, from, to);
  MoveEntry(permissions, from, to);
  MoveEntry(attributes, from, to);
  if (readOnly.erase(from) > 0) readOnly.insert(to);
}

bool MemoryFileSystem::LinkAs(const std::string& from, const std::string& to) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("link " + from + " " + to);
  if (noHardLinks) return false;
  if (files.count(from) == 0) throw RuntimeError(ErrorKind::FileNotFound, ErrorSite::RenameSource);
  if (files.count(to) > 0) throw RuntimeError(ErrorKind::FileAlreadyExists, ErrorSite::RenameSource);
  if (failRename.count(from) > 0 || failRename.count(to) > 0) {
    throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::RenameSource);
  }
  // The bytes are copied, so a later write under one name does not show under the other.
  files[to] = files[from];
  // InodeOf gives the source a number if it had none, so both names end up with the same one.
  inodes[to] = InodeOf(from);
  if (versions.count(from) > 0) versions[to] = versions.at(from);
  if (permissions.count(from) > 0) permissions[to] = permissions.at(from);
  if (attributes.count(from) > 0) attributes[to] = attributes.at(from);
  if (readOnly.count(from) > 0) readOnly.insert(to);
  return true;
}

bool MemoryFileSystem::IsSameFile(const std::string& a, const std::string& b) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  // A missing file is the same as nothing, not even itself. A pair in sameFiles counts in either
  // order.
  if (files.count(a) == 0 || files.count(b) == 0) return false;
  return a == b || sameFiles.count({a, b}) > 0 || sameFiles.count({b, a}) > 0;
}

std::optional<FileStamp> MemoryFileSystem::StampOf(const std::string& path, bool followLinks) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::string target = path;
  for (int hops = 0; links.count(target) > 0; ++hops) {
    // An unfollowed link yields a default stamp, not nullopt, so a caller can tell it from a
    // missing name.
    if (!followLinks) return FileStamp{};  // a link is no file of ours
    // Eight links in a row are followed; a ninth, or a loop, counts as missing.
    if (hops == 8) return std::nullopt;
    target = links.at(target);
  }
  const auto found = files.find(target);
  if (found == files.end()) return std::nullopt;
  FileStamp stamp;
  stamp.identity = FileIdentity(InodeOf(target));
  stamp.regular = true;
  stamp.size = found->second.size();
  const auto version = versions.find(target);
  stamp.changed = ChangeMark(version == versions.end() ? 0 : version->second);
  const auto bits = permissions.find(target);
  stamp.permissions = bits == permissions.end() ? 0644 : bits->second;
  return stamp;
}

void MemoryFileSystem::Replace(const std::string& from, const std::string& to) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("replace " + from + " " + to);
  if (files.count(from) == 0) throw RuntimeError(ErrorKind::FileNotFound, ErrorSite::RenameSource);
  if (failRename.count(from) > 0 || failRename.count(to) > 0) {
    throw RuntimeError(ErrorKind::IllegalFunctionCall, ErrorSite::RenameSource);
  }
  // Reached only after the checks, so a refused replacement keeps the target. Everything known of
  // the target goes, because Rename refuses an existing name and MoveEntry would leave old entries
  // in place.
  files.erase(to);
  inodes.erase(to);
  versions.erase(to);
  permissions.erase(to);
  attributes.erase(to);
  readOnly.erase(to);
  Rename(from, to);
  log.pop_back();  // the rename is this replacement's own
}

std::string MemoryFileSystem::LinkTarget(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::string target = path;
  for (int hops = 0; hops < 8 && links.count(target) > 0; ++hops) target = links.at(target);
  // A loop, a link to nowhere and a plain name all give back `path`; MemoryDirectory::LinkTarget
  // relies on that to report no target.
  return files.count(target) > 0 ? target : path;
}

void MemoryFileSystem::SyncDirectoryOf(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("sync-dir " + path);
}

std::string MemoryFileSystem::Resolve(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  // An exact name wins over an earlier one that differs in case. With "A.BAS" and "a.bas" present,
  // "a.bas" gives itself, while "A.bas" gives "A.BAS".
  if (files.count(path) > 0) return path;
  // The map is in byte order, so the first fit is the smallest.
  for (const auto& entry : files) {
    if (EqualIgnoringCase(entry.first, path)) return entry.first;
  }
  return path;
}

EntryType MemoryFileSystem::TypeOf(const std::string& path, bool followLinks) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::string target = path;
  for (int hops = 0; links.count(target) > 0; ++hops) {
    if (!followLinks) return EntryType::Link;
    if (hops == 8) return EntryType::Missing;
    target = links.at(target);
  }
  if (files.count(target) > 0) return EntryType::File;
  if (directories.count(target) > 0) return EntryType::Directory;
  return EntryType::Missing;
}

bool MemoryFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  log.push_back("list " + path);
  // On failure `names` is left untouched; it is cleared only once the directory is known to open.
  if (directories.count(path) == 0 || failOpen.count(path) > 0) return false;
  names.clear();
  const std::string prefix = path + "/";
  // Takes direct entries only. For "src", "src/A.BAS" gives "A.BAS", while "src/lib/B.BAS" is
  // passed over for its second slash.
  auto take = [&](const std::string& name) {
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find('/', prefix.size()) == std::string::npos) {
      names.push_back(name.substr(prefix.size()));
    }
  };
  for (const auto& file : files) take(file.first);
  for (const auto& directory : directories) take(directory);
  for (const auto& link : links) take(link.first);
  // A real directory lists its entries in no particular order.
  std::reverse(names.begin(), names.end());
  return true;
}

namespace {

// A directory of the memory file system: the names "PREFIX/NAME", or NAME
// alone at the top.
class MemoryDirectory : public Directory {
 public:
  // Holds no listing of its own, so changes made to the file system after opening are seen.
  MemoryDirectory(MemoryFileSystem& files, std::string prefix) : files_(files), prefix_(std::move(prefix)) {}

  FileStamp Stamp() const override {
    FileStamp stamp;
    stamp.identity = FileIdentity(files_.InodeOf(prefix_.empty() ? "." : prefix_));
    return stamp;
  }
  std::unique_ptr<Directory> OpenDirectory(const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> hold(files_.mutex());
    // Tested here because the file system's OpenDirectory follows links. The lock spans both
    // steps, so no other thread can plant a link between them.
    if (files_.links.count(Join(name)) > 0) return nullptr;
    return files_.OpenDirectory(Join(name));
  }
  bool List(std::vector<std::string>& names) override {
    return files_.ListDirectory(prefix_.empty() ? "." : prefix_, names);
  }
  EntryType TypeOf(const std::string& name, bool followLinks) override {
    return files_.TypeOf(Join(name), followLinks);
  }
  std::optional<FileStamp> StampOf(const std::string& name, bool followLinks) override {
    return files_.StampOf(Join(name), followLinks);
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> hold(files_.mutex());
    // A refused link returns before the file system is called, so it leaves no "open-read" in the
    // log.
    if (IsLink(name)) return nullptr;
    return files_.OpenRead(Join(name));
  }
  std::unique_ptr<InputFile> OpenRegular(const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> hold(files_.mutex());
    if (IsLink(name)) return nullptr;
    return files_.OpenRegular(Join(name));
  }
  std::unique_ptr<OutputFile> CreateWork(const std::string& name, const InputFile& like) override {
    const std::lock_guard<std::recursive_mutex> hold(files_.mutex());
    if (like.Stamp() == nullptr) return nullptr;
    std::unique_ptr<OutputFile> work = files_.CreateWork(Join(name), *like.Stamp());
    const std::vector<FileAttribute> attributes = like.Attributes();
    // Must follow the creation, which erases the attributes under that name.
    if (work && !attributes.empty()) files_.attributes[Join(name)] = attributes;
    return work;
  }
  bool Remove(const std::string& name) override { return files_.Remove(Join(name)); }
  bool Unlink(const std::string& name) override { return files_.Unlink(Join(name)); }
  void Rename(const std::string& from, const std::string& to) override { files_.Rename(Join(from), Join(to)); }
  void Replace(const std::string& from, const std::string& to) override { files_.Replace(Join(from), Join(to)); }
  bool LinkAs(const std::string& from, const std::string& to) override { return files_.LinkAs(Join(from), Join(to)); }
  bool IsSameFile(const std::string& a, const std::string& b) override {
    return files_.IsSameFile(Join(a), Join(b));
  }
  void Sync() override {
    const std::lock_guard<std::recursive_mutex> hold(files_.mutex());
    files_.log.push_back("sync-dir " + (prefix_.empty() ? std::string(".") : prefix_));
  }
  std::string Resolve(const std::string& name) override {
    const std::string found = files_.Resolve(Join(name));
    // The name found differs from the joined one at most in case, so it has the same length and
    // its tail is the entry. In "src", "a.bas" finds "src/A.BAS", 9 bytes long, and the cut at 9 -
    // 5 = 4 gives "A.BAS".
    return found.substr(found.size() - name.size());
  }
  std::string LinkTarget(const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> hold(files_.mutex());
    if (!IsLink(name)) return {};
    const std::string target = files_.LinkTarget(Join(name));
    // The target is a full name from the top, not one relative to this directory.
    return target == Join(name) ? std::string() : target;
  }

 private:
  // At the top no slash is put in front, as names there are stored bare.
  std::string Join(const std::string& name) const { return prefix_.empty() ? name : prefix_ + "/" + name; }
  bool IsLink(const std::string& name) const { return files_.links.count(Join(name)) > 0; }

  MemoryFileSystem& files_;
  std::string prefix_;
};

}  // namespace

std::unique_ptr<Directory> MemoryFileSystem::OpenDirectory(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::string target = path == "." ? std::string() : path;
  for (int hops = 0; hops < 8 && links.count(target) > 0; ++hops) target = links.at(target);
  if (failOpen.count(path) > 0 || failOpen.count(target) > 0) return nullptr;
  bool found = target.empty() || directories.count(target) > 0;
  const std::string prefix = target + "/";
  if (!found) {
    // A directory may be implied by a file's name alone. Names are in byte order, so the first one
    // not before "src/" starts with it if any does: "src.bas" sorts earlier, as '.' comes before
    // '/'.
    const auto file = files.lower_bound(prefix);
    found = file != files.end() && file->first.starts_with(prefix);
  }
  if (!found) return nullptr;
  return std::make_unique<MemoryDirectory>(*this, target);
}

int FakePlatform::Run(const std::vector<std::string>& arguments) {
  Platform platform{console, files, speaker, breakTrap, config, processors, nullptr, ignores};
  // Qualified, because inside this class a plain Run would find the method itself.
  return tavlo::Run(arguments, platform);
}

}  // namespace tavlo
