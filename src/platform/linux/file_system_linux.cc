/*
 * Carries out file operations on paths directly through Linux system calls, keeping no state
 * between calls. Files to be read are opened here, checked through their descriptor and then
 * handed over to an InputFile; work files, held directories and listings go to the helpers that
 * also serve directories held open. Failures come back as nullptr, false, nullopt or the path
 * unchanged, except that Rename, Replace and RenameByLinking throw a run-time error.
 */
#include "platform/linux/file_system_linux.h"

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
#include <unistd.h>

#include "platform/linux/descriptor_files_linux.h"
#include "platform/linux/directory_linux.h"
#include "platform/path_parts.h"
#include "text/runtime_error.h"

#ifndef RENAME_NOREPLACE
// For C library headers without the name; the value is the flag bit the kernel itself takes, as
// renameat2 is called by number below.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tavlo {
namespace {

// A directory that cannot be opened gives a null stream, which FindInStream answers with nullopt;
// it also closes the stream.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
  return FindInStream(opendir(dir.c_str()), name);
}

}  // namespace

std::unique_ptr<Directory> LinuxFileSystem::OpenDirectory(const std::string& path) {
  return DirectoryAt(AT_FDCWD, path.empty() ? "." : path.c_str(), false);
}

std::unique_ptr<InputFile> LinuxFileSystem::OpenRead(const std::string& path) {
  // Opening a named pipe waits here until a writer comes. O_NOCTTY keeps a terminal from becoming
  // the controlling one before the type check refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    close(fd);
    return nullptr;
  }
  return InputFileOnDescriptor(fd, info);
}

std::unique_ptr<InputFile> LinuxFileSystem::OpenRegular(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  // The type is asked of the descriptor, so it is that of the file really opened. F_SETFL with 0
  // takes O_NONBLOCK off again, so that later reads behave as on any other file.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  return InputFileOnDescriptor(fd, info);
}

std::unique_ptr<OutputFile> LinuxFileSystem::CreateWork(const std::string& path, const FileStamp& like) {
  return CreateWorkAt(AT_FDCWD, path, like, {});
}

std::unique_ptr<InputFile> LinuxFileSystem::StandardInput() {
  return StandardInputFile();
}

bool LinuxFileSystem::Remove(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  // unlink asks only for write permission on the directory, so a read-only file has to be refused
  // here.
  if ((info.st_mode & S_IWUSR) == 0) return false;
  return unlink(path.c_str()) == 0;
}

bool LinuxFileSystem::Unlink(const std::string& path) { return unlink(path.c_str()) == 0; }

void LinuxFileSystem::Rename(const std::string& from, const std::string& to) {
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Kept at once, since later calls may change errno.
  const int error = errno;
  // The kernel lacks the call (ENOSYS) or the file system does not know the flag (EINVAL), so the
  // rename is made in two steps instead.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    RenameByLinking(from, to);
    return;
  }
  ThrowRenameError(error);
}

void LinuxFileSystem::Replace(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return;
  const int error = errno;
  throw RuntimeError(error == ENOENT ? ErrorKind::FileNotFound : ErrorKind::IllegalFunctionCall,
                     ErrorSite::RenameSource);
}

std::string LinuxFileSystem::LinkTarget(const std::string& path) {
  struct stat info {};
  // A name that is no link comes back as given, and so does a link that realpath cannot resolve,
  // such as a dangling one.
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* target = realpath(path.c_str(), nullptr);
  if (target == nullptr) return path;
  std::string found(target);
  std::free(target);
  return found;
}

void RenameByLinking(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) != 0) ThrowRenameError(errno);
  // From link to unlink the file has both names, so a failure in between loses nothing.
  if (unlink(from.c_str()) != 0) {
    const int error = errno;
    unlink(to.c_str());  // leave the names as they were
    ThrowRenameError(error);
  }
}

bool LinuxFileSystem::IsSameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  // stat follows links, so a link and its target are the same file; a name that cannot be looked
  // at equals nothing.
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<FileStamp> LinuxFileSystem::StampOf(const std::string& path, bool followLinks) {
  struct stat info {};
  if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) return std::nullopt;
  return StampFrom(info);
}

void LinuxFileSystem::SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "b" gives ".", "/b" gives "/" and "a/b" gives "a".
  const std::string dir = slash == std::string::npos ? std::string(".")
                          : slash == 0                ? std::string("/")
                                                      : path.substr(0, slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string LinuxFileSystem::Resolve(const std::string& path) {
  const std::vector<std::string> parts = PathParts(path, "/");

  std::string resolved;
  // Cleared at the first component without a match, since nothing can exist below it: with no "x"
  // in any case, "X/Y.BAS" stays as it is.
  bool matching = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Before the first component "." is searched; an empty first component
    // makes the path absolute, so the second is searched in "/".
    const std::string dir = i == 0 ? "." : (resolved.empty() ? "/" : resolved);
    if (i > 0) resolved += '/';
    if (matching && !part.empty() && part != "." && part != "..") {
      if (std::optional<std::string> found = FindEntry(dir, part)) {
        resolved += *found;
        continue;
      }
      matching = false;
    }
    resolved += part;
  }
  return resolved;
}

EntryType LinuxFileSystem::TypeOf(const std::string& path, bool followLinks) {
  struct stat info {};
  if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
    // ENOTDIR means that a component before the last is no directory, so nothing can bear the
    // name.
    return errno == ENOENT || errno == ENOTDIR ? EntryType::Missing : EntryType::Other;
  }
  if (S_ISREG(info.st_mode)) return EntryType::File;
  if (S_ISDIR(info.st_mode)) return EntryType::Directory;
  if (S_ISLNK(info.st_mode)) return EntryType::Link;
  return EntryType::Other;
}

bool LinuxFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  return ListStream(opendir(path.c_str()), names);
}

}  // namespace tavlo
