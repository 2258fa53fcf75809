/*
 * Wraps open descriptors as input and output files and turns failed reads and writes into
 * RuntimeError. An input file reads in turn from the shared file position, while ReadAgain and
 * AtOffsets hand out objects on duplicated descriptors that use pread and so leave that position
 * alone. An output file counts the bytes it has written and uses that count as the size in its
 * stamp. The factory functions at the end decide who closes the descriptor: only the one for
 * standard input leaves it open.
 */
#include "platform/linux/descriptor_files_linux.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/linux/full_write_linux.h"
#include "text/runtime_error.h"

namespace tavlo {

FileStamp StampFrom(const struct stat& info) {
  FileStamp stamp;
  stamp.identity = FileIdentity(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
  stamp.regular = S_ISREG(info.st_mode);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.changed =
      ChangeMark(static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec));
  // Keeps the permission, set-id and sticky bits and drops the file type: mode 0100644 becomes
  // 0644.
  stamp.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
  stamp.owner = static_cast<std::uint32_t>(info.st_uid);
  stamp.group = static_cast<std::uint32_t>(info.st_gid);
  return stamp;
}

// A regular file read from the start by offset, on a descriptor of its own
// for the same open file, so that the first reader's position is untouched.
namespace {

class OffsetInputFile : public InputFile {
 public:
  explicit OffsetInputFile(int fd) : fd_(fd) {}
  ~OffsetInputFile() override { close(fd_); }
  OffsetInputFile(const OffsetInputFile&) = delete;
  OffsetInputFile& operator=(const OffsetInputFile&) = delete;

  // The duplicated descriptor shares its file position with the original, so a plain read would
  // move both; pread with offset_ moves neither. An interrupted call is retried here, so
  // kInterrupted is not returned. Zero means the end of the file.
  long Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = pread(fd_, buffer, size, offset_);
      if (got >= 0) {
        offset_ += got;
        return static_cast<long>(got);
      }
      if (errno != EINTR) throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::ReadSource);
    }
  }

 private:
  int fd_;
  off_t offset_ = 0;
};

class FdAtOffsets : public FileAtOffsets {
 public:
  FdAtOffsets(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FdAtOffsets() override { close(fd_); }
  FdAtOffsets(const FdAtOffsets&) = delete;
  FdAtOffsets& operator=(const FdAtOffsets&) = delete;

  std::uint64_t Size() const override { return size_; }

  // Fills the buffer across short reads, so a count below `size` means the file ended. Asking for
  // 10 bytes at offset 95 of a 100-byte file gets 5, then 0, and returns 5. It keeps no position
  // between calls.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::ReadSource);
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// The constructor that takes a stat result owns the descriptor and has a stamp; the other has no
// stamp, so Stamp returns null and callers must check for that.
class FdInputFile : public InputFile {
 public:
  FdInputFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  FdInputFile(int fd, const struct stat& opened) : fd_(fd), owned_(true), stamp_(StampFrom(opened)) {}

  const FileStamp* Stamp() const override { return stamp_ ? &*stamp_ : nullptr; }

  LockResult LockExclusive() override {
    // An advisory lock on the open file: every run takes it, whatever name
    // or link led it to the file, and the system drops it if the run dies.
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      // Only an interruption is retried. Any other failure counts as Busy, not just a lock held
      // elsewhere. The lock belongs to the open file, which the duplicates from ReadAgain and
      // AtOffsets share, so it can outlast this object while one of them is still open.
      if (errno != EINTR) return LockResult::Busy;
    }
    return LockResult::Locked;
  }

  // Best effort: attributes that cannot be listed or read are left out and nothing is thrown for
  // them, so an empty result can also mean that the listing failed.
  std::vector<FileAttribute> Attributes() const override {
    std::vector<FileAttribute> attributes;
    std::string names;
    // The list may grow between asking its size and reading it: ask again.
    for (int tries = 0; tries < 4; ++tries) {
      const ssize_t size = flistxattr(fd_, nullptr, 0);
      if (size <= 0) return attributes;
      names.resize(static_cast<std::size_t>(size));
      const ssize_t got = flistxattr(fd_, names.data(), names.size());
      if (got >= 0) {
        names.resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != ERANGE) return attributes;
      // Without this, a fourth ERANGE would leave a buffer of unread bytes for the loop below to
      // take as names.
      names.clear();
    }
    // The names stand one after another, each ended by a zero byte. For "user.a" and "user.b" the
    // list is 14 bytes long: `at` goes from 0 to 7 to 14, where the loop ends.
    for (std::size_t at = 0; at < names.size();) {
      const std::string name(names.c_str() + at);
      at += name.size() + 1;
      std::string value;
      for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = fgetxattr(fd_, name.c_str(), nullptr, 0);
        // An attribute removed since the listing, or one that may not be read, is skipped and the
        // others are still collected.
        if (size < 0) break;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(fd_, name.c_str(), value.data(), value.size());
        if (got >= 0) {
          value.resize(static_cast<std::size_t>(got));
          attributes.push_back(FileAttribute{name, value});
          break;
        }
        if (errno != ERANGE) break;
      }
    }
    return attributes;
  }

  // Null for anything but a regular file, since a pipe or terminal cannot be read by offset. The
  // new object closes its own duplicate, so it may outlive this one.
  std::unique_ptr<InputFile> ReadAgain() const override {
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const int again = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (again < 0) return nullptr;
    return std::make_unique<OffsetInputFile>(again);
  }
  std::unique_ptr<FileAtOffsets> AtOffsets() const override {
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const int again = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (again < 0) return nullptr;
    // The size is fixed at this moment; Size does not follow later growth, though ReadAt reads
    // whatever the file then holds.
    return std::make_unique<FdAtOffsets>(again, static_cast<std::uint64_t>(info.st_size));
  }
  ~FdInputFile() override {
    if (owned_) close(fd_);
  }
  FdInputFile(const FdInputFile&) = delete;
  FdInputFile& operator=(const FdInputFile&) = delete;

  // Makes a single read, which may return fewer bytes than asked. An interruption goes back to the
  // caller instead of being retried, so that a break can end a wait for input.
  long Read(char* buffer, std::size_t size) override {
    const ssize_t got = read(fd_, buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) return kInterrupted;
    throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::ReadSource);
  }

 private:
  int fd_;
  bool owned_;
  std::optional<FileStamp> stamp_;
};

bool IsNoRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

class FdOutputFile : public OutputFile {
 public:
  explicit FdOutputFile(int fd) : fd_(fd) {}
  ~FdOutputFile() override {
    if (fd_ >= 0) close(fd_);
  }
  FdOutputFile(const FdOutputFile&) = delete;
  FdOutputFile& operator=(const FdOutputFile&) = delete;

  void Write(std::string_view bytes) override {
    const int error = WriteFully(fd_, bytes);
    if (error == 0) {
      // Counted only when the whole piece went out; after a failure part of it may be in the file
      // without being counted.
      written_ += bytes.size();
      return;
    }
    throw RuntimeError(IsNoRoom(error) ? ErrorKind::DiskFull : ErrorKind::PathFileAccessError,
                       ErrorSite::WriteWork);
  }

  void Sync() override {
    if (fsync(fd_) == 0) return;
    const int error = errno;
    // Pipes and character devices cannot be synced; there is nothing to force.
    if (error == EINVAL || error == EROFS || error == ENOTSUP) return;
    // Other errors, such as EIO, are thrown, because the data may not have reached the disk.
    throw RuntimeError(error == ENOSPC || error == EDQUOT ? ErrorKind::DiskFull : ErrorKind::PathFileAccessError,
                       ErrorSite::WriteWork);
  }

  void Close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the close, so that the destructor does not close the same number again when
    // this throws; by then it could belong to another file. A second Close does nothing. The
    // destructor ignores errors, so a caller who needs to know of a late write error must call
    // Close.
    fd_ = -1;
    if (close(fd) == 0) return;
    const int error = errno;
    // After EINTR Linux has closed the descriptor all the same.
    if (error == EINTR) return;
    throw RuntimeError(error == ENOSPC || error == EDQUOT ? ErrorKind::DiskFull : ErrorKind::PathFileAccessError,
                       ErrorSite::CloseWork);
  }

  // Empty once the file is closed, so it has to be taken before Close. The change time is the one
  // at this call, and a later Write can make it out of date.
  std::optional<FileStamp> Stamp() const override {
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) return std::nullopt;
    FileStamp stamp = StampFrom(info);
    stamp.size = written_;
    return stamp;
  }

 private:
  int fd_;
  std::uint64_t written_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> InputFileOnDescriptor(int fd, const struct stat& opened) {
  return std::make_unique<FdInputFile>(fd, opened);
}

// Not owned, so destroying the object leaves descriptor 0 open.
std::unique_ptr<InputFile> StandardInputFile() { return std::make_unique<FdInputFile>(STDIN_FILENO, false); }

std::unique_ptr<OutputFile> OutputFileOnDescriptor(int fd) { return std::make_unique<FdOutputFile>(fd); }

}  // namespace tavlo
