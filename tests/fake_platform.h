#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/line_loop.h"
#include "platform/break_trap.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/ignore_rules.h"
#include "platform/project_config.h"
#include "platform/speaker.h"

namespace tavlo {

/// A console that keeps everything written to it.
class FakeConsole : public Console {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  void WriteError(std::string_view bytes) override { err.append(bytes); }
  void Flush() override { ++flushes; }
  std::string CloseOutput() override {
    ++closes;
    return outputFailure;
  }
  void ClearScreen() override { ++clearScreens; }
  bool StdoutIsTerminal() const override { return stdoutTerminal; }
  bool StdinIsTerminal() const override { return stdinTerminal; }
  void WaitForKey() override { ++waitsForKey; }

  std::string out;
  std::string err;
  int flushes = 0;
  int closes = 0;
  /// What CloseOutput reports: empty when standard output took everything.
  std::string outputFailure;
  int clearScreens = 0;
  int waitsForKey = 0;
  bool stdoutTerminal = false;
  bool stdinTerminal = false;
};

/// Files held in memory under their names, one flat directory, with ways to
/// make opening, writing and renaming fail, and a log of what was done.
class MemoryFileSystem : public FileSystem {
 public:
  /// "open-read X" (also for a failed open), then nullptr when `X` is
  /// missing or in failOpen. The file's bytes are taken as they are now.
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  /// "open-read X" as OpenRead, and nullptr for a name in `pipes`.
  std::unique_ptr<InputFile> OpenRegular(const std::string& path) override;
  /// "open-write X"; nullptr when `X` is in failOpen; else `X` becomes a new
  /// empty file (a new inode, with the permissions of `like`) and each
  /// Write appends to it at once.
  std::unique_ptr<OutputFile> CreateWork(const std::string& path, const FileStamp& like) override;
  /// "open-stdin"; reads stdinText.
  std::unique_ptr<InputFile> StandardInput() override;
  /// "remove X"; false when `X` is missing or in readOnly.
  bool Remove(const std::string& path) override;
  /// "unlink X"; false when `X` is missing.
  bool Unlink(const std::string& path) override;
  /// "rename X Y"; the source is checked first ("File not found"), then the
  /// target ("File already exists"); a name in failRename is
  /// "Illegal function call".
  void Rename(const std::string& from, const std::string& to) override;
  /// "replace X Y"; the source is checked first ("File not found"); a file
  /// named Y is replaced; a name in failRename is "Illegal function call".
  void Replace(const std::string& from, const std::string& to) override;
  /// "link X Y": Y becomes a second name of X's file (its bytes, inode,
  /// permissions and attributes); false, with nothing done, under noHardLinks. Errors as
  /// Rename's.
  bool LinkAs(const std::string& from, const std::string& to);
  /// The name at the end of the chain of `links` from `path`; `path` when
  /// it is no link or the chain leads to no file.
  std::string LinkTarget(const std::string& path) override;
  /// True for two names of one file: equal names, or a pair in sameFiles.
  bool IsSameFile(const std::string& a, const std::string& b) override;
  /// "sync-dir X".
  void SyncDirectoryOf(const std::string& path) override;
  /// A file's stamp: its inode, its size, its permissions, and as its time
  /// of last change its entry in `versions`; links are followed when asked.
  std::optional<FileStamp> StampOf(const std::string& path, bool followLinks) override;
  /// The name itself when it exists, else the smallest existing name equal
  /// to it but for the case of "a"-"z", else the name as given.
  std::string Resolve(const std::string& path) override;
  /// From `files`, `directories` and `links`; a followed link that leads
  /// nowhere, or round in a loop, is Missing.
  EntryType TypeOf(const std::string& path, bool followLinks) override;
  /// "list X"; the files, directories and links named "X/NAME"; false when
  /// `X` is no directory or is in failOpen.
  bool ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  /// A directory of "X/" names, through `links`: "." (or "") is the top,
  /// any other a name in `directories` or the start of some file's name;
  /// nullptr otherwise or for a name in failOpen. Its calls are those above
  /// on the joined names ("sync-dir X" for its Sync); it never goes
  /// through a link as a name in it, and its stamp's inode is InodeOf(X).
  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override;

  std::map<std::string, std::string> files;
  /// Extended attributes of files; a work file takes those of its module.
  std::map<std::string, std::vector<FileAttribute>> attributes;
  /// The inode of each file, given on first use; a rename takes it along.
  std::map<std::string, std::uint64_t> inodes;
  /// A file's time of last change, 0 unless set.
  std::map<std::string, std::int64_t> versions;
  /// Permission bits of files, 0644 unless set.
  std::map<std::string, std::uint32_t> permissions;
  /// Names of files that another run holds locked.
  std::set<std::string> busy;
  /// Names that stand for named pipes: OpenRegular refuses them.
  std::set<std::string> pipes;
  /// Directories, by their full names ("src", "src/lib"); files in them are
  /// named "src/A.BAS".
  std::set<std::string> directories;
  /// Symbolic links: name and the name they lead to. OpenRead follows them.
  std::map<std::string, std::string> links;
  /// Names that Remove refuses.
  std::set<std::string> readOnly;
  /// Names that fail to open, for reading and for writing.
  std::set<std::string> failOpen;
  /// Names, as source or target, whose rename fails for no other reason.
  std::set<std::string> failRename;
  /// A file system without hard links: LinkAs refuses.
  bool noHardLinks = false;
  /// When set, writes fail with "Disk full" once this many bytes have been
  /// written in all; the bytes up to the limit are kept.
  std::optional<std::size_t> diskFullAfter;
  std::size_t bytesWritten = 0;
  /// Bytes handed out by one Read at most.
  std::size_t chunkSize = 7;
  /// Runs at each Read before any byte moves; when it returns true, that Read
  /// reports InputFile::kInterrupted instead.
  std::function<bool()> onRead;
  /// The Reads of a module read as a stream so far (a second reader's
  /// not counted), which a run in parts never makes.
  mutable std::size_t streamReads = 0;
  /// Whether an open file can be read a second time (a file, not a pipe).
  bool readAgain = true;
  /// Whether an open file can be read at any offset (a file, not a pipe).
  bool readAtOffsets = false;
  std::string stdinText;
  /// Pairs of names that stand for one file, as links do.
  std::set<std::pair<std::string, std::string>> sameFiles;
  /// "open-read X", "open-write X", "open-stdin", "sync X", "close X",
  /// "remove X", "unlink X", "rename X Y", "link X Y", "sync-dir X",
  /// "list X", in the order they happened.
  std::vector<std::string> log;

  /// The inode of `name`, given now when it has none.
  std::uint64_t InodeOf(const std::string& name);

  /// Held by every call, so that runs of several threads may share the
  /// files; the tests look at the members only before and after a run.
  std::recursive_mutex& mutex() const { return mutex_; }

 private:
  std::uint64_t nextInode_ = 1;
  mutable std::recursive_mutex mutex_;
};

/// A speaker that notes each tone as (hertz, ticks).
class LoggingSpeaker : public Speaker {
 public:
  void Queue(int hertz, int ticks) override { tones.emplace_back(hertz, ticks); }
  void Silence() override { ++silences; }

  std::vector<std::pair<int, int>> tones;
  int silences = 0;
};

/// A break trap that reports a break from poll number `breakAtPoll` on
/// (0: never), or from the first poll after Fire. It reports nothing until
/// armed, as the real trap cannot have caught a break before then.
class FakeBreakTrap : public BreakTrap {
 public:
  void Arm() override { armed = true; }
  bool Pending() const override {
    const int poll = ++polls;
    return armed && (fired || (breakAtPoll > 0 && poll >= breakAtPoll));
  }
  void Fire() { fired = true; }

  bool armed = false;
  bool fired = false;
  int breakAtPoll = 0;
  /// Counted from every thread that polls (the check of many modules at once).
  mutable std::atomic<int> polls = 0;
};

/// The four fakes together, and a run of the program on them.
struct FakePlatform {
  FakeConsole console;
  MemoryFileSystem files;
  LoggingSpeaker speaker;
  FakeBreakTrap breakTrap;
  /// The projects' configuration the run sees; none when null.
  const ProjectConfig* config = nullptr;
  /// The processors the run may use (enough of them let it go in parts).
  std::size_t processors = 1;
  /// The work trees' ignore rules the run sees; none when null.
  const IgnoreRules* ignores = nullptr;
  /// Runs the program with `arguments`; returns the exit status.
  int Run(const std::vector<std::string>& arguments);
};

}  // namespace tavlo
