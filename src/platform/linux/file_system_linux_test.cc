/*
 * Runs the Linux file operations against real files, links, pipes and devices, and compares both
 * the results and what is left on disk. The tests cover operations by path first, then those of a
 * Directory held open, whose names must stay bound to that directory. Stamps are also compared on
 * hand-made stat values, for changes that are hard to bring about on disk. Some tests change
 * descriptor 0, the umask or the current directory, which belong to the whole process, so they
 * cannot share it with tests running at the same time.
 */
#include "platform/linux/descriptor_files_linux.h"
#include "platform/linux/file_system_linux.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"
#include "test_support.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

// Reads to the end in small pieces, so that a longer text takes several calls: the 18 bytes of "10
// PRINT\r\n20 END\r\n" need at least four reads of 5. The last result must be 0, the end of the
// file, and not an error.
std::string ReadAll(InputFile& file, std::size_t chunk = 5) {
  std::string all;
  std::string buffer(chunk, '\0');
  long got;
  while ((got = file.Read(buffer.data(), buffer.size())) > 0) all.append(buffer, 0, static_cast<std::size_t>(got));
  EXPECT_EQ(got, 0);
  return all;
}

TEST(LinuxFileSystemTest, ReadsRegularFilesAndNamedPipesOnly) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("prog.bas", "10 PRINT\r\n20 END\r\n");
  auto input = files.OpenRead(dir / "prog.bas");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(ReadAll(*input), "10 PRINT\r\n20 END\r\n");

  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Opening either end of a named pipe waits for the other, so the writer needs a thread of its
  // own; on one thread the first open would never return.
  std::thread writer([&] {
    const int fd = open((dir / "pipe").c_str(), O_WRONLY);
    EXPECT_EQ(write(fd, "piped", 5), 5);
    close(fd);
  });
  auto piped = files.OpenRead(dir / "pipe");
  ASSERT_NE(piped, nullptr);
  EXPECT_EQ(ReadAll(*piped), "piped");
  writer.join();

  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  // The directory and the device can both be opened for reading, so it is the check of their type
  // that refuses them; only "missing" fails in open itself.
  for (const std::string& refused : {dir / "sub", dir / "missing", std::string("/dev/null")}) {
    EXPECT_EQ(files.OpenRead(refused), nullptr) << refused;
  }
}

TEST(LinuxFileSystemTest, StandardInputReadsDescriptorZeroAndLeavesItOpen) {
  TempDir dir;
  // The test puts its own files on descriptor 0, so the present one is kept under another number
  // until the end.
  const int saved = dup(0);
  // With descriptor 0 closed, the pipe below would take it; hold it first.
  if (saved < 0) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
  }
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "typed", 5), 5);
  // With this end closed, the reader meets the end of the input after "typed"; otherwise ReadAll
  // would wait for more.
  close(ends[1]);
  ASSERT_EQ(dup2(ends[0], 0), 0);
  close(ends[0]);
  LinuxFileSystem files;
  {
    auto input = files.StandardInput();
    EXPECT_EQ(ReadAll(*input), "typed");
  }
  // F_GETFD fails on a closed descriptor, so this shows that the InputFile left 0 open when it
  // went.
  EXPECT_NE(fcntl(0, F_GETFD), -1);

  // A descriptor that cannot be read is "Path/File access error".
  const int sub = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // A directory can be opened for reading, but read on it fails with EISDIR.
  ASSERT_EQ(dup2(sub, 0), 0);
  close(sub);
  {
    auto input = files.StandardInput();
    char byte;
    EXPECT_EQ(ErrorOf([&] { input->Read(&byte, 1); }), ErrorKind::PathFileAccessError);
  }
  // Descriptor 0 is left as it was found: put back from the copy, or closed again if it was closed
  // at the start.
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  } else {
    close(0);
  }
}

// The stamp of a module as it is now.
FileStamp StampNow(const std::string& path) {
  LinuxFileSystem files;
  const std::optional<FileStamp> stamp = files.StampOf(path, true);
  // A fatal assertion of the test library needs a function that returns void, so a missing stamp
  // is thrown instead.
  if (!stamp) throw std::runtime_error("no stamp for " + path);
  return *stamp;
}

TEST(LinuxFileSystemTest, WorkFileIsANewFileWithTheModulesPermissions) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("module", "x");
  dir.Put("other", "another file of the user's");
  ASSERT_EQ(chmod((dir / "module").c_str(), 0600), 0);
  const FileStamp module = StampNow(dir / "module");
  struct Case {
    std::string name;
    std::function<void(const std::string&)> plant;  // what stands at the work file's name before
  };
  // Each case puts something in the way that the work file must replace. Written through a link or
  // into the hard link, "new" would end up in "other"; opened for writing, the pipe would wait for
  // a reader.
  const Case cases[] = {
      {"nothing", [](const std::string&) {}},
      {"an old work file", [&](const std::string&) { dir.Put("work", "old contents that are longer"); }},
      {"a symbolic link", [&](const std::string& at) { ASSERT_EQ(symlink((dir / "other").c_str(), at.c_str()), 0); }},
      {"a dangling link", [&](const std::string& at) { ASSERT_EQ(symlink((dir / "gone").c_str(), at.c_str()), 0); }},
      {"a hard link", [&](const std::string& at) { ASSERT_EQ(link((dir / "other").c_str(), at.c_str()), 0); }},
      {"a named pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
  };
  // With no mask, permissions wider than asked for would show in the mode checked below.
  const mode_t previous = umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(dir / "work");
    auto output = files.CreateWork(dir / "work", module);
    ASSERT_NE(output, nullptr);
    output->Write("new");
    // An empty write is allowed and adds nothing: the size stays 3.
    output->Write("");
    // Taken from the open file after the writes, so it can be compared below with the file found
    // under the name.
    const std::optional<FileStamp> written = output->Stamp();
    output->Sync();
    output->Close();
    // Closing a second time must do nothing.
    output->Close();
    EXPECT_EQ(dir.Get("work"), "new");
    EXPECT_EQ(dir.Get("other"), "another file of the user's");
    struct stat info {};
    // lstat, so that a link still standing at the name would be seen as a link.
    ASSERT_EQ(lstat((dir / "work").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // A count of 1 shows that the file shares nothing with "other", to which the hard link case
    // had given a second name.
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->size, 3u);
    EXPECT_TRUE(written->SameFileAs(StampNow(dir / "work")));
    EXPECT_TRUE(files.Unlink(dir / "work"));
  }
  umask(previous);

  FileStamp open = module;
  // Only the stamp is altered and the module on disk stays 0600, so 0754 can come from nowhere but
  // the stamp.
  open.permissions = 0754;
  auto wide = files.CreateWork(dir / "wide", open);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(StampNow(dir / "wide").permissions, 0754u);

  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  EXPECT_EQ(files.CreateWork(dir / "sub", module), nullptr);  // a directory is not removed
  // The directory "missing" does not exist, so the file cannot be made.
  EXPECT_EQ(files.CreateWork(dir / "missing/work", module), nullptr);
}

// Both opens are made by one process, so the lock has to belong to the opened file: a POSIX record
// lock, which belongs to the process, would not keep the second out. The second goes through a
// link to show that the file counts, not its name.
TEST(LinuxFileSystemTest, ALockedModuleIsBusyForEveryOtherOpen) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("module", "x");
  ASSERT_EQ(symlink("module", (dir / "link").c_str()), 0);
  auto first = files.OpenRead(dir / "module");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->LockExclusive(), LockResult::Locked);
  auto second = files.OpenRead(dir / "link");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->LockExclusive(), LockResult::Busy);
  // Letting go of the first file closes its descriptor and with it gives up the lock.
  first.reset();
  EXPECT_EQ(second->LockExclusive(), LockResult::Locked);
}

TEST(LinuxFileSystemTest, StampsTellAFileReplacedOrWrittenFromOneLeftAlone) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("module", "10 PRINT\r\n");
  auto input = files.OpenRead(dir / "module");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(input->Stamp(), nullptr);
  const FileStamp opened = *input->Stamp();
  EXPECT_TRUE(opened.regular);
  // Eight characters and the two of the line end make 10.
  EXPECT_EQ(opened.size, 10u);
  EXPECT_TRUE(StampNow(dir / "module").UnchangedFrom(opened));

  // The size goes from 10 to 18, so the change shows even if the clock has not moved on between
  // the writes.
  dir.Put("module", "10 PRINT\r\n20 END\r\n");  // written over
  EXPECT_FALSE(StampNow(dir / "module").UnchangedFrom(opened));
  // The same bytes as at first, but in a new file made beside the module, so it has another inode.
  // Size and contents could not tell the two apart; SameFileAs must.
  dir.Put("saved", "10 PRINT\r\n");
  ASSERT_EQ(rename((dir / "saved").c_str(), (dir / "module").c_str()), 0);  // saved by a rename
  EXPECT_FALSE(StampNow(dir / "module").SameFileAs(opened));
  EXPECT_EQ(files.StampOf(dir / "missing", true), std::nullopt);
}

TEST(LinuxFileSystemTest, AStampIsUnchangedOnlyForTheSameFileAtTheSameSizeAndModification) {
  // Filled in by hand, so that one field at a time can differ, even the device or a single
  // nanosecond.
  struct stat opened {};
  opened.st_dev = 8;
  opened.st_ino = 1234;
  opened.st_mode = S_IFREG | 0644;
  opened.st_size = 100;
  opened.st_mtim = {1700000000, 500};
  opened.st_ctim = {1700000000, 500};
  opened.st_atim = {1700000000, 500};
  struct Case {
    const char* name;
    void (*change)(struct stat&);
    bool sameFile;
    bool unchanged;
  };
  // The device and the inode decide whether it is the same file; the size, the modification time
  // and being a regular file decide whether it is unchanged. The change time must not count, since
  // a mere chmod moves it, as the last case does.
  const Case cases[] = {
      {"as opened", [](struct stat&) {}, true, true},
      {"another device", [](struct stat& s) { s.st_dev = 9; }, false, false},
      {"another inode", [](struct stat& s) { s.st_ino = 1235; }, false, false},
      {"another size", [](struct stat& s) { s.st_size = 101; }, true, false},
      {"modified a second later", [](struct stat& s) { s.st_mtim.tv_sec += 1; }, true, false},
      {"modified a nanosecond later", [](struct stat& s) { s.st_mtim.tv_nsec += 1; }, true, false},
      {"no longer a regular file", [](struct stat& s) { s.st_mode = S_IFIFO | 0644; }, true, false},
      // What does not touch the bytes leaves the module as it was.
      {"read since", [](struct stat& s) { s.st_atim.tv_sec += 5; }, true, true},
      {"its mode changed", [](struct stat& s) { s.st_mode = S_IFREG | 0600; s.st_ctim.tv_sec += 5; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that the changes do not add up.
    struct stat now = opened;
    c.change(now);
    EXPECT_EQ(StampFrom(now).SameFileAs(StampFrom(opened)), c.sameFile);
    EXPECT_EQ(StampFrom(now).UnchangedFrom(StampFrom(opened)), c.unchanged);
  }
}

TEST(LinuxFileSystemTest, OpenRegularRefusesPipesWithoutWaiting) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("prog.bas", "x");
  ASSERT_EQ(mkfifo((dir / "pipe.bas").c_str(), 0600), 0);
  auto input = files.OpenRegular(dir / "prog.bas");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(ReadAll(*input), "x");
  // Opening a pipe with no writer would wait for ever.
  EXPECT_EQ(files.OpenRegular(dir / "pipe.bas"), nullptr);
  // A device opens without waiting too, and is refused because it is no regular file.
  EXPECT_EQ(files.OpenRegular("/dev/null"), nullptr);
}

TEST(LinuxFileSystemTest, WriteErrorsAreRunTimeErrors) {
  // Every write to /dev/full fails with ENOSPC, which makes a full disk without filling one.
  const int fullFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fullFd, 0);
  auto full = OutputFileOnDescriptor(fullFd);
  // fsync gives EINVAL for special files that cannot be synced, such as this device and the pipe
  // below; Sync must not report that as an error.
  EXPECT_EQ(ErrorOf([&] { full->Sync(); }), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { full->Write("x"); }), ErrorKind::DiskFull);

  // A named pipe whose reader has gone: the process lives on to report it.
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // With O_NONBLOCK the reading end opens though there is no writer yet, and once it is open the
  // writing end need not wait either.
  const int reader = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int pipeFd = open((dir / "pipe").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(pipeFd, 0);
  auto piped = OutputFileOnDescriptor(pipeFd);
  EXPECT_EQ(ErrorOf([&] { piped->Sync(); }), std::nullopt);
  // With the last reader gone, a write fails with EPIPE and raises SIGPIPE, whose default action
  // would end the process before the error could be checked.
  close(reader);
  EXPECT_EQ(ErrorOf([&] { piped->Write("x"); }), ErrorKind::PathFileAccessError);
}

TEST(LinuxFileSystemTest, RemoveRefusesReadOnlyAndMissingFiles) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("plain", "a");
  dir.Put("locked", "b");
  // Without the owner write bit, unlink alone would still remove the file, as it needs permission
  // on the directory only; the refusal is Remove's own.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0444), 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  struct Case {
    std::string name;
    bool removed;
  };
  // "sub" has the owner write bit and so passes that check; it stays because unlink does not
  // remove directories.
  for (const Case& c : {Case{"plain", true}, Case{"locked", false}, Case{"missing", false}, Case{"sub", false}}) {
    EXPECT_EQ(files.Remove(dir / c.name), c.removed) << c.name;
    EXPECT_EQ(dir.Has(c.name), !c.removed && c.name != "missing") << c.name;
  }
}

TEST(LinuxFileSystemTest, RenameNeverReplaces) {
  LinuxFileSystem files;
  // The fallback is called directly as well, since Rename reaches it only where the atomic call is
  // not supported. Both ways must give the same errors.
  const std::function<void(const std::string&, const std::string&)> ways[] = {
      [&](const std::string& from, const std::string& to) { files.Rename(from, to); },
      [](const std::string& from, const std::string& to) { RenameByLinking(from, to); },
  };
  struct Case {
    std::string from;
    std::string to;
    std::optional<ErrorKind> error;
  };
  // A missing source and a missing target directory both come back as ENOENT, so they share one
  // error kind.
  const Case cases[] = {
      {"a", "new", std::nullopt},
      {"a", "b", ErrorKind::FileAlreadyExists},
      {"missing", "new", ErrorKind::FileNotFound},
      {"a", "nodir/new", ErrorKind::FileNotFound},
      {"a", "b/new", ErrorKind::IllegalFunctionCall},  // "b" is a file, not a directory
  };
  for (const auto& rename : ways) {
    for (const Case& c : cases) {
      // A fresh directory for each case, since a rename that succeeds changes the names the next
      // one starts from.
      TempDir dir;
      dir.Put("a", "from a");
      dir.Put("b", "from b");
      EXPECT_EQ(ErrorOf([&] { rename(dir / c.from, dir / c.to); }), c.error) << c.from << " -> " << c.to;
      if (!c.error) {
        EXPECT_FALSE(dir.Has(c.from));
        EXPECT_EQ(dir.Get(c.to), "from " + c.from);
      } else {
        EXPECT_EQ(dir.Get("a"), "from a");
        EXPECT_EQ(dir.Get("b"), "from b");
      }
      // Also called for "nodir/new" and "b/new", whose directories cannot be opened: it must then
      // return without an error.
      files.SyncDirectoryOf(dir / c.to);
    }
  }
}

TEST(LinuxFileSystemTest, ResolveFindsNamesAsACaseBlindSystemWould) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "src").c_str(), 0700), 0);
  dir.Put("prog.bas", "");
  dir.Put("src/Prog.Bas", "");
  dir.Put("Twin.bas", "");
  dir.Put("twin.BAS", "");
  dir.Put("tWIN.bas", "");
  dir.Put("exact.BAS", "");
  dir.Put("EXACT.BAS", "");
  // Relative names are searched from ".", so the process has to stand in the directory.
  ScopedChdir inside(dir.path());
  LinuxFileSystem files;
  struct Case {
    std::string given;
    std::string resolved;
  };
  // "NEW/PROG.BAS" keeps its second part although "prog.bas" exists one level up, because matching
  // ends at the missing "NEW". In "PROG.BAS/SRC" the first part is found, but a file has no
  // entries, so "SRC" stays as given. "Twin.bas" wins over "tWIN.bas" and "twin.BAS" because "T"
  // comes before "t" in byte order, while a name that fits exactly is taken at once.
  const Case cases[] = {
      {"PROG.BAS", "prog.bas"},
      {"prog.bas", "prog.bas"},
      {"SRC/PROG.BAS", "src/Prog.Bas"},
      {"./src//prog.bas", "./src//Prog.Bas"},
      {"src/../PROG.BAS", "src/../prog.bas"},
      {"X/Y.BAS", "X/Y.BAS"},
      {"PROG.BAS/SRC", "prog.bas/SRC"},
      {"NEW/PROG.BAS", "NEW/PROG.BAS"},
      {"TWIN.BAS", "Twin.bas"},  // several fit: the smallest in byte order
      {"EXACT.BAS", "EXACT.BAS"},
      {"ExAcT.BaS", "EXACT.BAS"},
      {"PROG.BA", "PROG.BA"},
      {"", ""},
      {dir.path() + "/SRC/PROG.BAS", dir.path() + "/src/Prog.Bas"},
  };
  for (const Case& c : cases) EXPECT_EQ(files.Resolve(c.given), c.resolved) << c.given;
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// A directory held open names its own files, whatever becomes of the path
// that led to it: renamed and swapped for a link to another directory, it
// still reads, makes, renames and removes its own entries, and never goes
// through a link as a name in it.
TEST(LinuxDirectoryTest, NamesItsOwnFilesWhateverBecomesOfItsPath) {
  TempDir dir;
  LinuxFileSystem files;
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "d/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "outside").c_str(), 0755), 0);
  dir.Put("d/sub/m.bas", "mine");
  dir.Put("outside/m.bas", "not mine");
  // Opened before the swap below, so it stays on the directory that is then called "d/moved",
  // while the path "d/sub" leads to "outside".
  const std::unique_ptr<Directory> held = files.OpenDirectory(dir / "d/sub");
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->Stamp().SameFileAs(StampNow(dir / "d/sub")));
  ASSERT_EQ(rename((dir / "d/sub").c_str(), (dir / "d/moved").c_str()), 0);
  ASSERT_EQ(symlink("../outside", (dir / "d/sub").c_str()), 0);

  const std::unique_ptr<InputFile> module = held->OpenRegular("m.bas");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ReadAll(*module), "mine");
  EXPECT_EQ(held->Resolve("M.BAS"), "m.bas");
  std::unique_ptr<OutputFile> work = held->CreateWork("m.bas.@$@", *module);
  ASSERT_NE(work, nullptr);
  work->Write("new");
  work->Close();
  // Two names are the same file by what they lead to: the work file stands beside the module but
  // is another file.
  EXPECT_TRUE(held->IsSameFile("m.bas", "m.bas"));
  EXPECT_FALSE(held->IsSameFile("m.bas", "m.bas.@$@"));
  EXPECT_THROW(held->Rename("m.bas.@$@", "m.bas"), RuntimeError);  // never over a file
  held->Replace("m.bas.@$@", "m.bas");
  held->Sync();
  // The replacement arrived in the moved directory, and the file of the same name behind the link
  // was not touched.
  EXPECT_EQ(dir.Get("d/moved/m.bas"), "new");
  EXPECT_EQ(dir.Get("outside/m.bas"), "not mine");
  EXPECT_FALSE(dir.Has("outside/m.bas.@$@"));
  held->Rename("m.bas", "m.bak");
  EXPECT_TRUE(held->Remove("m.bak"));
  EXPECT_FALSE(dir.Has("d/moved/m.bak"));

  // Through the path, as given, the link is followed.
  const std::unique_ptr<Directory> byPath = files.OpenDirectory(dir / "d/sub");
  ASSERT_NE(byPath, nullptr);
  // This open goes by path and follows a link as its last name; the open of "sub" within a held
  // directory, further down, gives nullptr for the same link.
  EXPECT_TRUE(byPath->Stamp().SameFileAs(StampNow(dir / "outside")));

  // Names in a held directory: a link is seen, and never gone through.
  const std::unique_ptr<Directory> top = files.OpenDirectory(dir / "d");
  ASSERT_NE(top, nullptr);
  dir.Put("d/moved/real.bas", "real");
  ASSERT_EQ(symlink("moved/real.bas", (dir / "d/link.bas").c_str()), 0);
  EXPECT_EQ(top->TypeOf("sub", false), EntryType::Link);
  EXPECT_EQ(top->TypeOf("sub", true), EntryType::Directory);
  EXPECT_EQ(top->OpenDirectory("sub"), nullptr);
  ASSERT_NE(top->OpenDirectory("moved"), nullptr);
  EXPECT_TRUE(top->OpenDirectory("moved")->Stamp().SameFileAs(StampNow(dir / "d/moved")));
  EXPECT_EQ(top->OpenRegular("link.bas"), nullptr);
  EXPECT_EQ(top->OpenRead("link.bas"), nullptr);
  EXPECT_EQ(top->TypeOf("link.bas", false), EntryType::Link);
  // The target comes back as a full path with its links resolved, so canonical is applied to the
  // expected one too, in case the temporary directory itself lies behind a link.
  EXPECT_EQ(top->LinkTarget("link.bas"), std::filesystem::canonical(dir / "d/moved/real.bas").string());
  // Here a name that is no link gives an empty string, whereas LinuxFileSystem::LinkTarget gives
  // back the path.
  EXPECT_EQ(top->LinkTarget("moved"), "");  // no link
  // Without following, the stamp is that of the link itself, which is no regular file.
  EXPECT_FALSE(top->StampOf("link.bas", false)->regular);
  EXPECT_TRUE(top->StampOf("link.bas", true)->regular);
  std::vector<std::string> names;
  ASSERT_TRUE(top->List(names));
  // The entries come in no promised order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.bas", "moved", "sub"}));
}

// The backup as a second name of the module: the same file under both
// names until the module's name is taken by another; an existing or a
// missing name is the error a rename would give, and leaves the names.
TEST(LinuxFileSystemTest, LinkAsGivesAFileASecondName) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("m.bas", "old");
  dir.Put("m.bas.@$@", "new");
  dir.Put("taken.bak", "kept");
  const std::unique_ptr<Directory> held = files.OpenDirectory(dir.path());
  ASSERT_NE(held, nullptr);
  const auto errorOf = [&](const std::string& from, const std::string& to) {
    try {
      held->LinkAs(from, to);
    } catch (const RuntimeError& error) {
      return error.kind();
    }
    // Reached only when the link was made, which is already a failure; the kind returned after it
    // merely completes the function.
    ADD_FAILURE() << from << " " << to << " was linked";
    return ErrorKind::IllegalFunctionCall;
  };
  EXPECT_EQ(errorOf("m.bas", "taken.bak"), ErrorKind::FileAlreadyExists);
  EXPECT_EQ(errorOf("gone.bas", "gone.bak"), ErrorKind::FileNotFound);
  EXPECT_EQ(dir.Get("taken.bak"), "kept");
  // A failed call must not leave the new name behind.
  EXPECT_FALSE(dir.Has("gone.bak"));

  // The backup gets its name before the module's is taken over, so "m.bas" exists at every moment
  // in between.
  ASSERT_TRUE(held->LinkAs("m.bas", "m.bak"));
  EXPECT_TRUE(held->IsSameFile("m.bas", "m.bak"));
  held->Replace("m.bas.@$@", "m.bas");
  EXPECT_EQ(dir.Get("m.bas"), "new");
  EXPECT_EQ(dir.Get("m.bak"), "old");
  EXPECT_FALSE(dir.Has("m.bas.@$@"));
  struct stat info {};
  ASSERT_EQ(stat((dir / "m.bak").c_str(), &info), 0);
  // The count was 2 while both names led to the old file; Replace took "m.bas" away from it, so
  // "m.bak" is the only one left.
  EXPECT_EQ(info.st_nlink, 1u);
}

}  // namespace
}  // namespace tavlo
