// The parts of LinuxFileSystem that the walk of --check and --diff uses.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/file_system_linux.h"
#include "temp_dir.h"

namespace tavlo {
namespace {

// Each name is looked up twice, by lstat and by stat, so the two expected columns differ only for
// the links.
TEST(LinuxDirectoryListingTest, TypeOfWithAndWithoutFollowingLinks) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("a.bas", "x");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("a.bas", (dir / "to-file").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir / "to-dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop2", (dir / "loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", (dir / "loop2").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    EntryType seen;
    EntryType followed;
  };
  // loop1 and loop2 point at each other, so following them fails with ELOOP, which is neither
  // ENOENT nor ENOTDIR and gives Other. The name below a.bas fails with ENOTDIR and counts as
  // Missing.
  const Case cases[] = {
      {"a.bas", EntryType::File, EntryType::File},
      {"sub", EntryType::Directory, EntryType::Directory},
      {"to-file", EntryType::Link, EntryType::File},
      {"to-dir", EntryType::Link, EntryType::Directory},
      {"dangling", EntryType::Link, EntryType::Missing},
      {"loop1", EntryType::Link, EntryType::Other},
      {"pipe", EntryType::Other, EntryType::Other},
      {"absent", EntryType::Missing, EntryType::Missing},
      {"a.bas/below", EntryType::Missing, EntryType::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.TypeOf(dir / c.name, false), c.seen);
    EXPECT_EQ(files.TypeOf(dir / c.name, true), c.followed);
  }
}

TEST(LinuxDirectoryListingTest, ListsEveryEntryButDotAndDotDot) {
  TempDir dir;
  LinuxFileSystem files;
  dir.Put("B.BAS", "");
  dir.Put("a.bas", "");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  // A link to "." is an ordinary entry named "self"; only the names "." and ".." themselves are
  // left out.
  ASSERT_EQ(symlink(".", (dir / "self").c_str()), 0);
  // The old content must be gone afterwards: the names are replaced, not added to.
  std::vector<std::string> names = {"left over"};
  ASSERT_TRUE(files.ListDirectory(dir.path(), names));
  // readdir promises no order, so the names are sorted by byte, which puts "B.BAS" before "a.bas".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.BAS", "a.bas", "self", "sub"}));
  // opendir fails for a file and for a missing name, and the null stream gives false.
  EXPECT_FALSE(files.ListDirectory(dir / "B.BAS", names));
  EXPECT_FALSE(files.ListDirectory(dir / "absent", names));
}

}  // namespace
}  // namespace tavlo
