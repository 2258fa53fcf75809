#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavlo {

/// The files of a Linux process, through the system calls directly.
class LinuxFileSystem : public FileSystem {
 public:
  /// Opens a regular file or a named pipe; nullptr for anything else.
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  std::unique_ptr<InputFile> OpenRegular(const std::string& path) override;
  /// Unlinks the old entry, then creates the file with O_EXCL and
  /// O_NOFOLLOW, mode 0600 until fchown and fchmod give it the module's.
  std::unique_ptr<OutputFile> CreateWork(const std::string& path, const FileStamp& like) override;
  /// Descriptor 0, which stays open when the InputFile goes.
  std::unique_ptr<InputFile> StandardInput() override;
  /// Refuses a file without the owner write bit even to the superuser.
  bool Remove(const std::string& path) override;
  bool Unlink(const std::string& path) override;
  /// An atomic no-replace rename where the file system has one, otherwise
  /// RenameByLinking.
  void Rename(const std::string& from, const std::string& to) override;
  /// rename(2), which replaces the target atomically.
  void Replace(const std::string& from, const std::string& to) override;
  /// realpath(3) of a symbolic link.
  std::string LinkTarget(const std::string& path) override;
  bool IsSameFile(const std::string& a, const std::string& b) override;
  std::optional<FileStamp> StampOf(const std::string& path, bool followLinks) override;
  void SyncDirectoryOf(const std::string& path) override;
  std::string Resolve(const std::string& path) override;
  /// By stat or lstat; a name that exists but cannot be looked at (no
  /// search permission, a loop of links) is Other.
  EntryType TypeOf(const std::string& path, bool followLinks) override;
  bool ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  /// A descriptor of the directory; the names in it are then looked up by
  /// openat, fstatat, renameat and unlinkat relative to it.
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;
};

/// The no-replace rename of file systems without an atomic one: a hard link
/// under the new name (which fails when the name exists), then the old name
/// unlinked. Errors are those of FileSystem::Rename.
void RenameByLinking(const std::string& from, const std::string& to);

}  // namespace tavlo
