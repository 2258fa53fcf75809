#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

/// Which file a name leads to, as its system tells files apart (on Linux
/// its device and inode; on others a volume and a 128-bit file index):
/// equal for two names of one file, and different for two files that exist
/// at once.
/// Opaque: only compared, in an order of no meaning but a map's.
class FileIdentity {
 public:
  FileIdentity() = default;
  /// The words the system names the file by, in its own order.
  explicit FileIdentity(std::uint64_t first, std::uint64_t second = 0, std::uint64_t third = 0)
      : words_{first, second, third} {}
  auto operator<=>(const FileIdentity&) const = default;

 private:
  std::array<std::uint64_t, 3> words_{};
};

/// When a file's content last changed, as its system marks it (on Linux the
/// time of last modification to the nanosecond; a change counter does as
/// well): the same from one look to the next while nothing was written to
/// it. Opaque: only compared.
class ChangeMark {
 public:
  ChangeMark() = default;
  /// The words the system marks the change by (seconds and nanoseconds, or
  /// a counter).
  explicit ChangeMark(std::int64_t first, std::int64_t second = 0) : words_{first, second} {}
  bool operator==(const ChangeMark&) const = default;

 private:
  std::array<std::int64_t, 2> words_{};
};

/// What a file was at one moment: which file it is, how large, when it was
/// last changed, and whose it is.
struct FileStamp {
  FileIdentity identity;  ///< which file it is
  bool regular = false;  ///< a regular file, not a pipe or a device
  std::uint64_t size = 0;
  ChangeMark changed;  ///< its last change, for a regular file
  std::uint32_t permissions = 0;  ///< the mode's permission bits, 07777
  std::uint32_t owner = 0;
  std::uint32_t group = 0;

  bool SameFileAs(const FileStamp& other) const { return identity == other.identity; }
  /// The same file, and for a regular file of the same size and last change.
  bool UnchangedFrom(const FileStamp& other) const {
    return SameFileAs(other) && regular == other.regular &&
           (!regular || (size == other.size && changed == other.changed));
  }
};

/// An extended attribute of a file, name and value; the file's access ACL
/// is one of them ("system.posix_acl_access").
struct FileAttribute {
  std::string name;
  std::string value;
  bool operator==(const FileAttribute&) const = default;
};

/// Whether a run could have a file to itself.
enum class LockResult { Locked, Busy };

/// A regular file read at any offset, from any thread, through a
/// descriptor of its own.
class FileAtOffsets {
 public:
  virtual ~FileAtOffsets() = default;
  /// The file's size when it was opened.
  virtual std::uint64_t Size() const = 0;
  /// Reads up to `size` bytes from `offset` on, as many as there are; fewer
  /// only at the end of the file. A failing read is "Path/File access error".
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const = 0;
};

/// A file open for sequential reading.
class InputFile {
 public:
  static constexpr long kInterrupted = -1;
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes; returns how many (0 at the end of the file),
  /// or kInterrupted when a signal cut the wait short before any byte came.
  /// A failing read is the run-time error "Path/File access error".
  virtual long Read(char* buffer, std::size_t size) = 0;
  /// The same bytes once more, from the start, through a reader of their
  /// own that never waits and never takes a break, for a second look at
  /// them; null where they can be read only once (a pipe).
  virtual std::unique_ptr<InputFile> ReadAgain() const { return nullptr; }
  /// The same bytes read at any offset, or null (a pipe).
  virtual std::unique_ptr<FileAtOffsets> AtOffsets() const { return nullptr; }
  /// The file as it was when it was opened; null where it has no stamp.
  virtual const FileStamp* Stamp() const { return nullptr; }
  /// Takes the file for this run alone, without waiting: Busy while another
  /// run has it. Held until the file is closed.
  virtual LockResult LockExclusive() { return LockResult::Locked; }
  /// The file's extended attributes as they are now, its ACL among them;
  /// empty where it has none or they cannot be read.
  virtual std::vector<FileAttribute> Attributes() const { return {}; }
};

/// A file open for writing. Write errors are run-time errors: no room on the
/// device ("Disk full"), anything else ("Path/File access error").
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Writes all of `bytes` (buffered by the caller, so this goes straight out).
  virtual void Write(std::string_view bytes) = 0;
  /// Forces what was written onto stable storage.
  virtual void Sync() = 0;
  /// Closes the file; a second call does nothing.
  virtual void Close() = 0;
  /// Which file this is, with `size` the number of bytes written to it so
  /// far; null where it has no stamp.
  virtual std::optional<FileStamp> Stamp() const { return std::nullopt; }
};

/// What a name in the file system stands for.
enum class EntryType { Missing, File, Directory, Link, Other };

/// A directory held open: every name is looked up in this directory itself,
/// whatever becomes of the path that led to it (a directory above it renamed,
/// or swapped for a link), and a symbolic link as the name itself is never
/// followed unless asked. Names are single components, without "/".
class Directory {
 public:
  virtual ~Directory() = default;
  /// Which directory this is (its identity; not regular).
  virtual FileStamp Stamp() const = 0;
  /// The directory `name` in this one, never through a link; nullptr when
  /// `name` is no directory (a link to one included) or cannot be opened.
  virtual std::unique_ptr<Directory> OpenDirectory(const std::string& name) = 0;
  /// Puts the names in this directory into `names`, "." and ".." left out,
  /// in no particular order; false when it cannot be read.
  virtual bool List(std::vector<std::string>& names) = 0;
  /// What `name` stands for, as FileSystem::TypeOf.
  virtual EntryType TypeOf(const std::string& name, bool followLinks) = 0;
  /// What `name` stands for now, as FileSystem::StampOf.
  virtual std::optional<FileStamp> StampOf(const std::string& name, bool followLinks) = 0;
  /// As FileSystem::OpenRead and OpenRegular, but nullptr for a symbolic
  /// link: the file read is the one in this directory.
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& name) = 0;
  virtual std::unique_ptr<InputFile> OpenRegular(const std::string& name) = 0;
  /// As FileSystem::CreateWork, in this directory, for a work file that
  /// takes the place of `like`: it gets like's owner and group (where that
  /// is allowed), its extended attributes and ACL (where the file system
  /// keeps them), and then all of its mode, set-id and sticky bits last;
  /// never readable by anyone who may not read `like`.
  virtual std::unique_ptr<OutputFile> CreateWork(const std::string& name, const InputFile& like) = 0;
  /// As the FileSystem calls of the same names, for names in this directory.
  virtual bool Remove(const std::string& name) = 0;
  virtual bool Unlink(const std::string& name) = 0;
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  virtual void Replace(const std::string& from, const std::string& to) = 0;
  virtual bool IsSameFile(const std::string& a, const std::string& b) = 0;
  /// Gives the file `from` the second name `to` (a hard link), so that a
  /// rename over `from` leaves the file under `to`; false, with nothing
  /// done, where this directory's file system makes no hard links. Other
  /// failures are those of Rename: an existing `to` is "File already
  /// exists", a missing `from` "File not found".
  virtual bool LinkAs(const std::string& from, const std::string& to) = 0;
  /// Makes the renames in this directory durable; best effort.
  virtual void Sync() = 0;
  /// The entry called `name`, else the smallest one equal to it but for the
  /// case of "a"-"z", else `name` as given.
  virtual std::string Resolve(const std::string& name) = 0;
  /// The full name of the file that the symbolic link `name` leads to,
  /// through every link on the way; empty when `name` is no link or it
  /// leads nowhere.
  virtual std::string LinkTarget(const std::string& name) = 0;
};

/// The files of a run, named relative to the current directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Opens an existing regular file (or named pipe) for reading; nullptr
  /// when that fails.
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
  /// Opens an existing regular file for reading, never waiting for a writer
  /// as opening a named pipe would; nullptr for anything else.
  virtual std::unique_ptr<InputFile> OpenRegular(const std::string& path) = 0;
  /// Creates a new file of this run's own under `path` for writing: whatever
  /// the name stood for before (a file, a link, a pipe) is removed first, and
  /// the new file is made without following a link planted in between. It
  /// gets the permissions of `like` (and its owner and group where that is
  /// allowed). nullptr when the old entry cannot be removed or the file
  /// cannot be made.
  virtual std::unique_ptr<OutputFile> CreateWork(const std::string& path, const FileStamp& like) = 0;
  /// The console's input as a file, for the filter.
  virtual std::unique_ptr<InputFile> StandardInput() = 0;
  /// Deletes a file; false when it is missing, read-only (no owner write bit)
  /// or the system refuses.
  virtual bool Remove(const std::string& path) = 0;
  /// Deletes the name `path`, whatever the permissions of its file; false
  /// when it is missing or the system refuses.
  virtual bool Unlink(const std::string& path) = 0;
  /// Renames without ever replacing a file: an existing target is
  /// "File already exists", a missing source "File not found", any other
  /// failure "Illegal function call".
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  /// Renames `from` to `to`, putting it in the place of a file of that name
  /// at one stroke: there is no moment at which `to` is missing. A missing
  /// source is "File not found", any other failure "Illegal function call".
  virtual void Replace(const std::string& from, const std::string& to) = 0;
  /// True when both names lead to one and the same existing file (through a
  /// symbolic or a hard link), so that emptying one would destroy the other.
  virtual bool IsSameFile(const std::string& a, const std::string& b) = 0;
  /// What `path` stands for now (through links when `followLinks`); nullopt
  /// when nothing does.
  virtual std::optional<FileStamp> StampOf(const std::string& path, bool followLinks) = 0;
  /// Makes the renames in the directory of `path` durable; best effort.
  virtual void SyncDirectoryOf(const std::string& path) = 0;
  /// Finds `path` as a case-insensitive file system would: each component
  /// matches an entry of exactly that name, else one that differs only in the
  /// case of "a"-"z"; from the first component without a match on, the name
  /// is used as given. "PROG.BAS" finds "prog.bas".
  virtual std::string Resolve(const std::string& path) = 0;
  /// The name of the file that `path` leads to when `path` is a symbolic
  /// link (through every link on the way), so that the file itself can be
  /// replaced beside its own directory entry; `path` as it is otherwise, or
  /// when the link leads nowhere.
  virtual std::string LinkTarget(const std::string& path) = 0;
  /// What `path` is: a regular file, a directory, a symbolic link (only
  /// without `followLinks`; with it a link is seen through), something else,
  /// or Missing when nothing answers to the name (a dangling link included).
  virtual EntryType TypeOf(const std::string& path, bool followLinks) = 0;
  /// Puts the names in the directory `path` into `names`, "." and ".." left
  /// out, in no particular order; false when the directory cannot be read.
  virtual bool ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  /// Opens the directory `path` (through links, as the path is given);
  /// nullptr when it is none or cannot be opened. "." is the current one.
  virtual std::unique_ptr<Directory> OpenDirectory(const std::string& path) = 0;
};

}  // namespace tavlo
