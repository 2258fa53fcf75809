/*
 * Runs the name functions on plain strings and WindowsFileSystem on real files, each file test in
 * a TempDir of its own. Most file tests open that folder as a Directory and then reach the files
 * by bare names. Raw Windows calls set up or check what lies outside the file system's own
 * interface, such as a read-only attribute or another program's writer. The lifetime of each open
 * file matters, since its share mode and its lock last until the handle is closed, so the places
 * of reset() and CloseHandle belong to what is tested.
 */
#include "platform/windows/file_system_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "platform/windows/names_windows.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

TEST(WindowsNamesTest, TellsTheNamesWindowsKeepsForItself) {
  struct Case {
    const char* name;
    bool refused;
  };
  // COM and LPT are devices only with a digit after them, so COM1.BAS is refused and COMX.BAS is
  // not. CONSOLE.BAS passes because the whole stem is compared, not its beginning. ".." is a step
  // in a path rather than a name, and passes.
  const std::vector<Case> cases = {
      {"PROG.BAS", false}, {"CON.BAS", true},     {"con", true},        {"NUL", true},
      {"Nul.bas", true},   {"COM1.BAS", true},    {"lpt9", true},       {"COMX.BAS", false},
      {"CONSOLE.BAS", false}, {"x.bas:stream", true}, {"x.bas.", true}, {"x.bas ", true},
      {"a?b.bas", true},   {"D\xc3\xa9j\xc3\xa0.BAS", false}, {"..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty text means that the name is accepted.
    EXPECT_EQ(!NameProblem(c.name).empty(), c.refused);
  }
}

TEST(WindowsNamesTest, GivesFullNamesThatPassTheLimitOf260Characters) {
  EXPECT_EQ(SystemPath("C:/dir/x.bas"), L"\\\\?\\C:\\dir\\x.bas");
  // The ".." has to be folded away before the prefix goes on, since Windows takes a prefixed path
  // as it stands.
  EXPECT_EQ(SystemPath("C:\\dir\\..\\x.bas"), L"\\\\?\\C:\\x.bas");
  // Without the added backslash, "C:" would mean the current directory of that drive, not its
  // root.
  EXPECT_EQ(SystemPath("C:"), L"\\\\?\\C:\\");
  EXPECT_EQ(SystemPath("//server/share/x.bas"), L"\\\\?\\UNC\\server\\share\\x.bas");
  EXPECT_EQ(PathOfSystem(L"\\\\?\\C:\\dir\\x.bas"), "C:/dir/x.bas");
  // Six bytes of UTF-8 become four wide characters, and must come back as the same six bytes.
  EXPECT_EQ(Utf8Of(WideOf("D\xc3\xa9j\xc3\xa0")), "D\xc3\xa9j\xc3\xa0");
}

TEST(WindowsFileSystemTest, AStampChangesWithTheContentAndTheFileBehindTheName) {
  TempDir dir;
  dir.Write("A.BAS", "PRINT 1\r\n");
  WindowsFileSystem files;
  const std::optional<FileStamp> before = files.StampOf(dir / "A.BAS", false);
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->regular);
  // Seven characters of text and the two of the line end.
  EXPECT_EQ(before->size, 9u);
  EXPECT_TRUE(files.StampOf(dir / "A.BAS", false)->UnchangedFrom(*before));
  // Saved by a rename over it: another file, though of the same bytes.
  dir.Write("NEW.TMP", "PRINT 1\r\n");
  // Done by the system call itself, so the changed file does not come from the code under test.
  // Both files exist until this moment, so they are two files to the system.
  ASSERT_TRUE(MoveFileExW(SystemPath(dir / "NEW.TMP").c_str(), SystemPath(dir / "A.BAS").c_str(),
                          MOVEFILE_REPLACE_EXISTING));
  const std::optional<FileStamp> after = files.StampOf(dir / "A.BAS", false);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->SameFileAs(*before));
  // Written over: the size tells.
  dir.Write("A.BAS", "PRINT 22\r\n");
  // The content grows from 9 bytes to 10, so the check does not hang on how finely the disk keeps
  // times.
  EXPECT_FALSE(files.StampOf(dir / "A.BAS", false)->UnchangedFrom(*after));
}

TEST(WindowsFileSystemTest, OneRunAtATimeHasTheModuleAndNoWriterMeanwhile) {
  TempDir dir;
  dir.Write("A.BAS", "PRINT 1\r\n");
  WindowsFileSystem files;
  std::unique_ptr<Directory> directory = files.OpenDirectory(dir.path());
  ASSERT_TRUE(directory);
  std::unique_ptr<InputFile> first = directory->OpenRead("A.BAS");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->LockExclusive(), LockResult::Locked);
  // The other case of the letters must reach the same file, or the lock below would meet no rival.
  std::unique_ptr<InputFile> second = directory->OpenRead("a.bas");
  ASSERT_TRUE(second);  // readers are let in
  // LockFileEx locks belong to a handle, so two handles of one process stand in each other's way
  // just as two runs would.
  EXPECT_EQ(second->LockExclusive(), LockResult::Busy);
  // The lock keeps no reader from the bytes.
  char bytes[16];
  EXPECT_EQ(second->Read(bytes, sizeof bytes), 9);
  // A writer is kept out while the run has the module open.
  const HANDLE writer = CreateFileW(SystemPath(dir / "A.BAS").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // Closing the handles is what gives up the lock. Both go, so that the third open starts with no
  // holder left.
  first.reset();
  second.reset();
  std::unique_ptr<InputFile> third = directory->OpenRead("A.BAS");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->LockExclusive(), LockResult::Locked);
}

TEST(WindowsFileSystemTest, AModuleOpenForWritingElsewhereIsNotOpenedAndTheReasonIsTold) {
  TempDir dir;
  dir.Write("A.BAS", "PRINT 1\r\n");
  std::vector<std::string> told;
  WindowsFileSystem files([&told](const std::string& problem) { told.push_back(problem); });
  // The editor shares everything, so it forbids nobody. The open below fails from its own side,
  // because it does not share writing while a handle with write access exists.
  const HANDLE editor = CreateFileW(SystemPath(dir / "A.BAS").c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    0, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  std::unique_ptr<Directory> directory = files.OpenDirectory(dir.path());
  ASSERT_TRUE(directory);
  EXPECT_FALSE(directory->OpenRead("A.BAS"));
  CloseHandle(editor);
  // One failed open tells one problem.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("open in another program"), std::string::npos);
  // With the editor's handle closed, the same Directory opens the module, so the earlier failure
  // was not a lasting one.
  EXPECT_TRUE(directory->OpenRead("A.BAS"));
}

TEST(WindowsFileSystemTest, TheWorkFileIsNewAndAReadOnlyModuleIsNotReplaced) {
  TempDir dir;
  dir.Write("A.BAS", "PRINT 1\r\n");
  dir.Write("A.@$@", "old work");
  // A work file left behind, and read-only at that, must not stop the new one from being made.
  SetFileAttributesW(SystemPath(dir / "A.@$@").c_str(), FILE_ATTRIBUTE_READONLY);
  std::vector<std::string> told;
  WindowsFileSystem files([&told](const std::string& problem) { told.push_back(problem); });
  std::unique_ptr<Directory> directory = files.OpenDirectory(dir.path());
  ASSERT_TRUE(directory);
  std::unique_ptr<InputFile> module = directory->OpenRead("A.BAS");
  ASSERT_TRUE(module);
  std::unique_ptr<OutputFile> work = directory->CreateWork("A.@$@", *module);
  ASSERT_TRUE(work);
  work->Write("PRINT 2\r\n");
  work->Sync();
  // The stamp is asked for after the writes are flushed and while the file is still open.
  const std::optional<FileStamp> written = work->Stamp();
  work->Close();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size, 9u);
  EXPECT_EQ(ReadFile(dir / "A.@$@"), "PRINT 2\r\n");
  // Clearing away the old work file is no problem to tell the user of.
  EXPECT_TRUE(told.empty());

  // The attribute can be set although the module is open, since share modes do not govern changes
  // of attributes.
  SetFileAttributesW(SystemPath(dir / "A.BAS").c_str(), FILE_ATTRIBUTE_READONLY);
  // A read-only file still opens for reading. The refusal comes only when a work file is asked for
  // on its behalf.
  std::unique_ptr<InputFile> readOnly = directory->OpenRead("A.BAS");
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(directory->CreateWork("A.@$@", *readOnly));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("A.BAS is read-only"), std::string::npos);
  // The refusal leaves the earlier work file with its bytes, so nothing was removed or emptied
  // first.
  EXPECT_EQ(ReadFile(dir / "A.@$@"), "PRINT 2\r\n");
}

TEST(WindowsFileSystemTest, RenamesNeverReplaceButReplaceDoes) {
  TempDir dir;
  dir.Write("A.BAS", "module");
  dir.Write("A.BAK", "backup");
  dir.Write("A.@$@", "work");
  WindowsFileSystem files;
  std::unique_ptr<Directory> directory = files.OpenDirectory(dir.path());
  ASSERT_TRUE(directory);
  try {
    // A.BAK exists, so the rename has to throw and leave both files in place, as the later steps
    // use them.
    directory->Rename("A.BAS", "A.BAK");
    ADD_FAILURE() << "the backup was replaced";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::FileAlreadyExists);
  }
  // Windows does not delete a read-only file, and Remove answers false instead of throwing.
  SetFileAttributesW(SystemPath(dir / "A.BAK").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(directory->Remove("A.BAK"));
  SetFileAttributesW(SystemPath(dir / "A.BAK").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(directory->Remove("A.BAK"));
  // The module renamed while this run holds it open, as the in-place run does.
  std::unique_ptr<InputFile> module = directory->OpenRead("A.BAS");
  ASSERT_TRUE(module);
  ASSERT_EQ(module->LockExclusive(), LockResult::Locked);
  // Windows allows this only because the module's handle shares deletion. It also frees the name
  // A.BAS, which the next Rename needs, as it never replaces.
  directory->Rename("A.BAS", "A.BAK");
  directory->Rename("A.@$@", "A.BAS");
  EXPECT_EQ(ReadFile(dir / "A.BAS"), "work");
  EXPECT_EQ(ReadFile(dir / "A.BAK"), "module");
  dir.Write("B.@$@", "new");
  // The open, locked handle follows its file, by now named A.BAK, so the file replaced here is the
  // former work file, which nobody holds.
  directory->Replace("B.@$@", "A.BAS");
  EXPECT_EQ(ReadFile(dir / "A.BAS"), "new");
  try {
    directory->Rename("MISSING.BAS", "C.BAS");
    ADD_FAILURE() << "a missing file was renamed";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::FileNotFound);
  }
}

// The module held open and locked, as the in-place run holds it, is given
// the backup's name as a second one, and the work file is renamed over it:
// the backup is the module's own file, and an existing or a missing name
// is the error a rename would give.
TEST(WindowsFileSystemTest, TheBackupIsASecondNameOfTheModuleHeldOpen) {
  TempDir dir;
  dir.Write("A.BAS", "module");
  dir.Write("A.@$@", "work");
  dir.Write("TAKEN.BAK", "kept");
  WindowsFileSystem files;
  std::unique_ptr<Directory> directory = files.OpenDirectory(dir.path());
  ASSERT_TRUE(directory);
  std::unique_ptr<InputFile> module = directory->OpenRead("A.BAS");
  ASSERT_TRUE(module);
  ASSERT_EQ(module->LockExclusive(), LockResult::Locked);
  // Gives the kind of the error LinkAs throws. If it throws nothing, the test is marked failed and
  // the kind returned is one that neither check below expects.
  const auto errorOf = [&](const std::string& from, const std::string& to) {
    try {
      directory->LinkAs(from, to);
    } catch (const RuntimeError& error) {
      return error.kind();
    }
    ADD_FAILURE() << from << " " << to << " was linked";
    return ErrorKind::IllegalFunctionCall;
  };
  // The failing links come first, while A.BAS still has a single name, and must not touch the file
  // already there.
  EXPECT_EQ(errorOf("A.BAS", "TAKEN.BAK"), ErrorKind::FileAlreadyExists);
  EXPECT_EQ(errorOf("GONE.BAS", "GONE.BAK"), ErrorKind::FileNotFound);
  EXPECT_EQ(ReadFile(dir / "TAKEN.BAK"), "kept");

  ASSERT_TRUE(directory->LinkAs("A.BAS", "A.BAK"));
  EXPECT_TRUE(directory->IsSameFile("A.BAS", "A.BAK"));
  EXPECT_EQ(ReadFile(dir / "A.BAK"), "module");
  // Only the name A.BAS passes to the work file. The module's bytes live on under A.BAK, although
  // its handle is still open and locked.
  directory->Replace("A.@$@", "A.BAS");
  EXPECT_EQ(ReadFile(dir / "A.BAS"), "work");
  EXPECT_EQ(ReadFile(dir / "A.BAK"), "module");
  // The work file's own name is gone, so it was moved and not copied.
  EXPECT_EQ(GetFileAttributesW(SystemPath(dir / "A.@$@").c_str()), INVALID_FILE_ATTRIBUTES);
  // The handle is on the file now named A.BAK, so it is closed before that name is removed.
  module.reset();
  EXPECT_TRUE(directory->Remove("A.BAK"));
  EXPECT_EQ(ReadFile(dir / "A.BAS"), "work");
}

TEST(WindowsFileSystemTest, FindsNamesWithoutRegardToCase) {
  TempDir dir;
  dir.Write("prog.bas", "x");
  dir.Write("D\xc3\xa9j\xc3\xa0.BAS", "y");
  WindowsFileSystem files;
  EXPECT_EQ(files.Resolve(dir / "PROG.BAS"), dir / "prog.bas");
  EXPECT_EQ(files.Resolve(dir / "D\xc3\xa9j\xc3\xa0.bas"), dir / "D\xc3\xa9j\xc3\xa0.BAS");
  // A name that the directory does not hold comes back as it was given.
  EXPECT_EQ(files.Resolve(dir / "NONE.BAS"), dir / "NONE.BAS");
  std::unique_ptr<Directory> directory = files.OpenDirectory(dir.path());
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->Resolve("Prog.Bas"), "prog.bas");
  std::vector<std::string> names;
  ASSERT_TRUE(directory->List(names));
  // The order of a listing is not promised, so it is sorted by bytes, which puts "D" before "p".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"D\xc3\xa9j\xc3\xa0.BAS", "prog.bas"}));
  // No such file was written here. The device name alone decides the answer.
  EXPECT_EQ(directory->TypeOf("CON.BAS", false), EntryType::Other);
  // prog.bas itself exists, so it is the stream after the colon that is refused.
  EXPECT_FALSE(directory->OpenRead("prog.bas:stream"));
}

}  // namespace
}  // namespace tavlo
