#include "platform/linux/directory_linux.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/linux/descriptor_files_linux.h"
#include "text/runtime_error.h"
#include "text/text.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tavlo {

void ThrowRenameError(int error) {
  ErrorKind kind = ErrorKind::IllegalFunctionCall;
  if (error == EEXIST || error == ENOTEMPTY) kind = ErrorKind::FileAlreadyExists;
  if (error == ENOENT) kind = ErrorKind::FileNotFound;
  throw RuntimeError(kind, ErrorSite::RenameSource);
}

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(a[i]) != UpperByte(b[i])) return false;
  }
  return true;
}

// A stream of its own on the directory `fd`, which stays open.
DIR* StreamOn(int fd) {
  const int again = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (again < 0) return nullptr;
  DIR* stream = fdopendir(again);
  if (stream == nullptr) close(again);
  return stream;
}

}  // namespace

// Closes `stream`.
std::optional<std::string> FindInStream(DIR* stream, const std::string& name) {
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == name) {
      best = name;
      break;
    }
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  closedir(stream);
  return best;
}

bool ListStream(DIR* stream, std::vector<std::string>& names) {
  if (stream == nullptr) return false;
  names.clear();
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool complete = errno == 0;
  closedir(stream);
  return complete;
}

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Gives the work file `fd` the extended attributes of the module, its ACL
// among them, or takes away an ACL it inherited from its directory that the
// module has not; best effort, as many file systems keep none.
void CopyAttributes(int fd, const std::vector<FileAttribute>& attributes) {
  bool acl = false;
  for (const FileAttribute& attribute : attributes) {
    acl = acl || attribute.name == kAccessAcl;
    [[maybe_unused]] const int ignored =
        fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0);
  }
  if (!acl) {
    [[maybe_unused]] const int ignored = fremovexattr(fd, kAccessAcl);
  }
}

}  // namespace

std::unique_ptr<OutputFile> CreateWorkAt(int dirFd, const std::string& name, const FileStamp& like,
                                         const std::vector<FileAttribute>& attributes) {
  if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return nullptr;
  // O_EXCL fails on any entry that took the name since, a link included, so
  // the file written is always this run's new one. It is private until it
  // has the module's owner, ACL and permissions.
  const int fd =
      openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) == 0 && (info.st_uid != like.owner || info.st_gid != like.group)) {
    // Allowed to the superuser, or for a group of one's own; else the file
    // stays the runner's, which is no error.
    if (fchown(fd, like.owner, like.group) != 0 && info.st_gid != like.group) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), like.group);
    }
  }
  // After the owner, since a change of owner clears the set-id bits and
  // file capabilities; the mode last, so that it is the module's whatever
  // the ACL set.
  CopyAttributes(fd, attributes);
  [[maybe_unused]] const int ignored = fchmod(fd, like.permissions & 07777);
  return OutputFileOnDescriptor(fd);
}

namespace {

bool RemoveAt(int dirFd, const std::string& name) {
  struct stat info {};
  if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if ((info.st_mode & S_IWUSR) == 0) return false;
  return unlinkat(dirFd, name.c_str(), 0) == 0;
}

void RenameByLinkingAt(int dirFd, const std::string& from, const std::string& to) {
  if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) ThrowRenameError(errno);
  if (unlinkat(dirFd, from.c_str(), 0) != 0) {
    const int error = errno;
    unlinkat(dirFd, to.c_str(), 0);  // leave the names as they were
    ThrowRenameError(error);
  }
}

void RenameAt(int dirFd, const std::string& from, const std::string& to) {
  if (syscall(SYS_renameat2, dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return;
  const int error = errno;
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    RenameByLinkingAt(dirFd, from, to);
    return;
  }
  ThrowRenameError(error);
}

bool LinkAsAt(int dirFd, const std::string& from, const std::string& to) {
  if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) return true;
  const int error = errno;
  // No hard links here: FAT and other file systems without them (EPERM,
  // EOPNOTSUPP), a file at its most links (EMLINK), a kernel without the
  // call (ENOSYS).
  if (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) return false;
  ThrowRenameError(error);
}

void ReplaceAt(int dirFd, const std::string& from, const std::string& to) {
  if (renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0) return;
  const int error = errno;
  throw RuntimeError(error == ENOENT ? ErrorKind::FileNotFound : ErrorKind::IllegalFunctionCall,
                     ErrorSite::RenameSource);
}

bool IsSameFileAt(int dirFd, const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (fstatat(dirFd, a.c_str(), &first, 0) != 0 || fstatat(dirFd, b.c_str(), &second, 0) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<FileStamp> StampAt(int dirFd, const std::string& name, bool followLinks) {
  struct stat info {};
  if (fstatat(dirFd, name.c_str(), &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return StampFrom(info);
}

EntryType TypeAt(int dirFd, const std::string& name, bool followLinks) {
  struct stat info {};
  if (fstatat(dirFd, name.c_str(), &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? EntryType::Missing : EntryType::Other;
  }
  if (S_ISREG(info.st_mode)) return EntryType::File;
  if (S_ISDIR(info.st_mode)) return EntryType::Directory;
  if (S_ISLNK(info.st_mode)) return EntryType::Link;
  return EntryType::Other;
}

// Opens `name` in `dirFd` for reading: a regular file, or with `pipes` also
// a named pipe; with `noFollow` never through a link as the name itself.
std::unique_ptr<InputFile> OpenInputAt(int dirFd, const std::string& name, bool pipes, bool noFollow) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (pipes ? 0 : O_NONBLOCK) | (noFollow ? O_NOFOLLOW : 0);
  const int fd = openat(dirFd, name.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || (pipes && S_ISFIFO(info.st_mode))) ||
      (!pipes && fcntl(fd, F_SETFL, 0) != 0)) {
    close(fd);
    return nullptr;
  }
  return InputFileOnDescriptor(fd, info);
}

// A directory on a descriptor of its own, which it closes.
class LinuxDirectory : public Directory {
 public:
  LinuxDirectory(int fd, const struct stat& info) : fd_(fd), stamp_(StampFrom(info)) {}
  ~LinuxDirectory() override { close(fd_); }
  LinuxDirectory(const LinuxDirectory&) = delete;
  LinuxDirectory& operator=(const LinuxDirectory&) = delete;

  FileStamp Stamp() const override { return stamp_; }
  std::unique_ptr<Directory> OpenDirectory(const std::string& name) override {
    return DirectoryAt(fd_, name.c_str(), true);
  }
  bool List(std::vector<std::string>& names) override { return ListStream(StreamOn(fd_), names); }
  EntryType TypeOf(const std::string& name, bool followLinks) override { return TypeAt(fd_, name, followLinks); }
  std::optional<FileStamp> StampOf(const std::string& name, bool followLinks) override {
    return StampAt(fd_, name, followLinks);
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override { return OpenInputAt(fd_, name, true, true); }
  std::unique_ptr<InputFile> OpenRegular(const std::string& name) override {
    return OpenInputAt(fd_, name, false, true);
  }
  std::unique_ptr<OutputFile> CreateWork(const std::string& name, const InputFile& like) override {
    const FileStamp* stamp = like.Stamp();
    if (stamp == nullptr) return nullptr;
    return CreateWorkAt(fd_, name, *stamp, like.Attributes());
  }
  bool Remove(const std::string& name) override { return RemoveAt(fd_, name); }
  bool Unlink(const std::string& name) override { return unlinkat(fd_, name.c_str(), 0) == 0; }
  void Rename(const std::string& from, const std::string& to) override { RenameAt(fd_, from, to); }
  void Replace(const std::string& from, const std::string& to) override { ReplaceAt(fd_, from, to); }
  bool LinkAs(const std::string& from, const std::string& to) override { return LinkAsAt(fd_, from, to); }
  bool IsSameFile(const std::string& a, const std::string& b) override { return IsSameFileAt(fd_, a, b); }
  void Sync() override { fsync(fd_); }
  std::string Resolve(const std::string& name) override {
    return FindInStream(StreamOn(fd_), name).value_or(name);
  }
  std::string LinkTarget(const std::string& name) override {
    struct stat info {};
    if (fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) return {};
    // The link is read where this directory is now, through its descriptor.
    const std::string here = "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
    char* target = realpath(here.c_str(), nullptr);
    if (target == nullptr) return {};
    std::string found(target);
    std::free(target);
    return found;
  }

 private:
  int fd_;
  FileStamp stamp_;
};

}  // namespace

std::unique_ptr<Directory> DirectoryAt(int dirFd, const char* name, bool noFollow) {
  const int flags = O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
  int fd = openat(dirFd, name, O_RDONLY | flags);
  // A directory that may be searched but not read still lets its files be
  // opened, made and renamed by name; it cannot be listed or synced.
  if (fd < 0 && errno == EACCES) fd = openat(dirFd, name, O_PATH | flags);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<LinuxDirectory>(fd, info);
}

}  // namespace tavlo
