#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavlo {

/// Where the file system says, in a line of its own, why a module could
/// not be opened or replaced (a name Windows reserves, a stream, a file
/// open in another program, the read-only attribute); the run then reports
/// the failure as it does any other.
using ProblemTeller = std::function<void(const std::string&)>;

/// The files of a Windows process, through the wide calls of the system,
/// every name by its full path with the prefix that lifts the limit of 260
/// characters. "/" and "\" both part a path; names are UTF-8.
///
/// A module is opened for reading with a share mode that lets others read
/// it and rename it (the run renames it itself) but never write it, so no
/// other program can write the module while a run has it open; its lock is
/// LockFileEx on a byte far beyond any end of file, which takes nothing
/// from readers. Work files are made with CREATE_NEW, never through a
/// reparse point, written, and flushed with FlushFileBuffers; renames are
/// MoveFileExW with MOVEFILE_WRITE_THROUGH. A directory held open is held by
/// a handle that does not share deletion, so it cannot be renamed or
/// removed while the run names files in it.
class WindowsFileSystem : public FileSystem {
 public:
  explicit WindowsFileSystem(ProblemTeller tell = {}) : tell_(std::move(tell)) {}

  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  std::unique_ptr<InputFile> OpenRegular(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateWork(const std::string& path, const FileStamp& like) override;
  std::unique_ptr<InputFile> StandardInput() override;
  bool Remove(const std::string& path) override;
  bool Unlink(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& from, const std::string& to) override;
  bool IsSameFile(const std::string& a, const std::string& b) override;
  std::optional<FileStamp> StampOf(const std::string& path, bool followLinks) override;
  /// Nothing: the renames were written through.
  void SyncDirectoryOf(const std::string& path) override;
  /// Each part as the directory holds it, found as Windows finds names
  /// (without regard to case).
  std::string Resolve(const std::string& path) override;
  std::string LinkTarget(const std::string& path) override;
  EntryType TypeOf(const std::string& path, bool followLinks) override;
  bool ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;

 private:
  ProblemTeller tell_;
};

}  // namespace tavlo
