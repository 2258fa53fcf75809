// The real binary on trees that another thread changes under it: a
// directory of the tree swapped for a link out of it and back, a module
// swapped for a link to a file outside, at random instants, many times.
// Nothing outside the tree is ever written, a link is never made a copy,
// and every swap that a run sees is named. Then the work file's mode, ACL
// and extended attributes, in both forms that replace a module.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "binary_runner.h"
#include "child_process.h"

namespace tavlo {
namespace {

using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::ReadFile;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TempDir;
using Words = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kBinary = TAVLO_BINARY;
const std::string kRaw = "DO\r\nx = 1\r\nLOOP\r\n";

std::string Filtered(const TempDir& dir, const std::string& module) {
  const RunResult r = RunBinary(kBinary, {"-"}, dir.path(), module);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every regular file and link under `root`, by name, with its bytes or
// where it leads.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      found[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      found[name] = ReadFile(entry.path().string());
    }
  }
  return found;
}

// Swaps `from` for a link to `target` and back, again and again, at random
// instants, until stopped; the real entry waits under `aside` meanwhile.
// A link that something else replaced is left as it was found, the real
// entry still aside, and the swapping ends.
class Swapper {
 public:
  Swapper(std::string from, std::string aside, std::string target, std::uint32_t seed)
      : from_(std::move(from)), aside_(std::move(aside)), target_(std::move(target)), random_(seed) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~Swapper() { Stop(); }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
  }
  int swaps() const { return swaps_; }

 private:
  void Pause() {
    std::uniform_int_distribution<int> micros(0, 400);
    std::this_thread::sleep_for(std::chrono::microseconds(micros(random_)));
  }
  void Loop() {
    while (!stop_) {
      Pause();
      if (rename(from_.c_str(), aside_.c_str()) != 0) continue;
      if (symlink(target_.c_str(), from_.c_str()) == 0) ++swaps_;
      Pause();
      struct stat info {};
      if (lstat(from_.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return;
      unlink(from_.c_str());
      rename(aside_.c_str(), from_.c_str());
    }
  }

  std::string from_, aside_, target_;
  std::mt19937 random_;
  std::atomic<bool> stop_ = false;
  int swaps_ = 0;
  std::thread thread_;
};

constexpr int kRuns = 200;

// A tree of modules that all need re-indenting, the last of them in t/zzz,
// and beside the tree a directory "outside" with a module of the same name.
void PlantTree(const TempDir& dir) {
  fs::create_directories(dir / "t/zzz");
  fs::create_directories(dir / "outside");
  for (int i = 0; i < 8; ++i) dir.Write("t/m" + std::to_string(i) + ".bas", kRaw);
  dir.Write("t/zzz/m.bas", kRaw);
  dir.Write("outside/m.bas", kRaw);
}

TEST(TreeSwapTest, ADirectorySwappedForALinkOutOfTheTreeLeadsNoWriteOutOfIt) {
  TempDir dir;
  const std::string done = Filtered(dir, kRaw);
  int written = 0, named = 0, notWalked = 0, swaps = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove_all(dir / "t");
    fs::remove_all(dir / "outside");
    fs::remove_all(dir / "zzz.aside");
    PlantTree(dir);
    const auto outside = Snapshot(dir / "outside");
    RunResult r;
    {
      Swapper swapper(dir / "t/zzz", dir / "zzz.aside", "../outside", 1000 + run);
      r = RunBinary(kBinary, {"--write", "--jobs", run % 2 == 0 ? "1" : "4", "t"}, dir.path());
      swapper.Stop();
      swaps += swapper.swaps();
    }
    // Nothing outside the tree ever changes, not even for an instant's work
    // file left behind.
    ASSERT_EQ(Snapshot(dir / "outside"), outside) << r.out << r.err;
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(dir / "t/zzz")));
    const std::string module = ReadFile(dir / "t/zzz/m.bas");
    if (Contains(r.out, "t/zzz/m.bas\n")) {
      // Written: the tree's own module, in its own directory.
      ++written;
      EXPECT_EQ(module, done);
      EXPECT_EQ(r.status, 0) << r.err;
    } else if (Contains(r.err, "tavlo: t/zzz/m.bas changed during the run; it is unchanged\n")) {
      ++named;
      EXPECT_EQ(module, kRaw);
      EXPECT_EQ(r.status, 2);
    } else {
      // The walk found a link there, which it does not follow, or nothing.
      ++notWalked;
      EXPECT_EQ(module, kRaw);
      EXPECT_FALSE(Contains(r.out + r.err, "zzz")) << r.out << r.err;
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ReadFile(dir / ("t/m" + std::to_string(i) + ".bas")), done);
    EXPECT_EQ(Snapshot(dir / "t").size(), 9u) << "a work file was left";
  }
  std::cout << "[ counts ] " << kRuns << " runs, " << swaps << " swaps: t/zzz/m.bas written " << written
            << ", named as changed " << named << ", not walked " << notWalked << "\n";
  EXPECT_GT(named + notWalked, 0) << "no swap was ever seen";
}

// --check and --diff read only what the walk saw: the module outside needs
// no change, the tree's own does, so a check that read through the link
// would find nothing to say of t/zzz/m.bas.
TEST(TreeSwapTest, ACheckReadsOnlyTheModulesTheWalkSaw) {
  TempDir dir;
  const std::string done = Filtered(dir, kRaw);
  int named = 0, refused = 0, notWalked = 0;
  for (int run = 0; run < kRuns / 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (const char* name : {"t", "outside", "zzz.aside"}) fs::remove_all(dir / name);
    PlantTree(dir);
    dir.Write("outside/m.bas", done);
    RunResult r;
    {
      Swapper swapper(dir / "t/zzz", dir / "zzz.aside", "../outside", 7000 + run);
      r = RunBinary(kBinary, {run % 2 == 0 ? "--check" : "--diff", "--jobs", "2", "t"}, dir.path());
      swapper.Stop();
    }
    if (Contains(r.out, "t/zzz/m.bas")) {
      ++named;
      EXPECT_TRUE(Contains(r.out, "9 of 9 modules would change\n")) << r.out;
    } else if (Contains(r.err, "tavlo: t/zzz/m.bas changed during the run; it is unchanged\n")) {
      ++refused;
      EXPECT_TRUE(Contains(r.out, "8 of 8 modules would change, 1 error\n")) << r.out;
    } else {
      ++notWalked;
      EXPECT_TRUE(Contains(r.out, "8 of 8 modules would change\n")) << r.out << r.err;
    }
    EXPECT_EQ(ReadFile(dir / "outside/m.bas"), done);
  }
  std::cout << "[ counts ] " << kRuns / 2 << " runs: t/zzz/m.bas named as it would change " << named
            << ", as changed " << refused << ", not walked " << notWalked << "\n";
  EXPECT_GT(refused + notWalked, 0) << "no swap was ever seen";
}

TEST(TreeSwapTest, AModuleSwappedForALinkIsNeverMadeACopyOfWhatItLeadsTo) {
  TempDir dir;
  const std::string done = Filtered(dir, kRaw);
  const std::string foreign = "FOR i = 1 TO 2\r\nPRINT i\r\nNEXT\r\n";
  const std::string foreignDone = Filtered(dir, foreign);
  int written = 0, named = 0, through = 0, unseen = 0, swaps = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove_all(dir / "t");
    fs::remove_all(dir / "outside");
    fs::create_directories(dir / "t");
    fs::create_directories(dir / "outside");
    for (int i = 0; i < 8; ++i) dir.Write("t/m" + std::to_string(i) + ".bas", kRaw);
    dir.Write("t/zzz.bas", kRaw);
    dir.Write("outside/o.bas", foreign);
    ASSERT_EQ(chmod((dir / "outside/o.bas").c_str(), 0604), 0);
    ASSERT_EQ(chmod((dir / "t/zzz.bas").c_str(), 0640), 0);
    RunResult r;
    {
      Swapper swapper(dir / "t/zzz.bas", dir / "zzz.aside", "../outside/o.bas", 5000 + run);
      r = RunBinary(kBinary, {"--write", "--jobs", run % 2 == 0 ? "1" : "4", "t"}, dir.path());
      swapper.Stop();
      swaps += swapper.swaps();
    }
    const bool said = Contains(r.out, "t/zzz.bas\n");
    const bool refused = Contains(r.err, "tavlo: t/zzz.bas changed during the run; it is unchanged\n") ||
                         Contains(r.err, "tavlo: t/zzz.bas: no such file or directory\n") ||
                         Contains(r.err, "tavlo: t/zzz.bas: cannot be read\n");
    EXPECT_FALSE(said && refused) << r.out << r.err;
    // The file outside is written only as the link that the walk saw leads
    // to it, in its own place, with its own mode.
    const std::string target = ReadFile(dir / "outside/o.bas");
    struct stat info {};
    ASSERT_EQ(lstat((dir / "outside/o.bas").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(Snapshot(dir / "outside").size(), 1u) << "a work file was left outside";
    // What stands at t/zzz.bas is a regular file: the module as it was, or
    // re-indented; never the text of the file outside.
    ASSERT_EQ(lstat((dir / "t/zzz.bas").c_str(), &info), 0);
    ASSERT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const std::string module = ReadFile(dir / "t/zzz.bas");
    ASSERT_TRUE(module == kRaw || module == done) << "a copy of the file outside: " << module;
    if (target != foreign) {
      ++through;
      EXPECT_EQ(target, foreignDone);
      EXPECT_TRUE(said);
      EXPECT_EQ(module, kRaw);
    } else if (said) {
      ++written;
      EXPECT_EQ(module, done);
    } else if (refused) {
      ++named;
      EXPECT_EQ(module, kRaw);
      EXPECT_EQ(r.status, 2);
    } else {
      // The walk listed the directory while the module was aside.
      ++unseen;
      EXPECT_EQ(module, kRaw);
      EXPECT_FALSE(Contains(r.out + r.err, "zzz")) << r.out << r.err;
    }
    // No work file is left, and the module is still aside only where a
    // rename in the instant after the run's last check put the re-indented
    // module in the link's place.
    EXPECT_EQ(Snapshot(dir / "t").size(), 9u) << "a work file was left";
    if (fs::exists(dir / "zzz.aside")) {
      EXPECT_EQ(module, done);
      fs::remove(dir / "zzz.aside");
    }
  }
  std::cout << "[ counts ] " << kRuns << " runs, " << swaps << " swaps: t/zzz.bas written " << written
            << ", named as changed or missing " << named << ", written through the link the walk saw "
            << through << ", not listed " << unseen << "\n";
  EXPECT_GT(named, 0) << "no swap was ever seen";
}

// The first form names the module's directory once: swapped for a link
// and back during the run, it leads every step to one directory, the one
// the module was read in, whichever that was when the run began.
TEST(TreeSwapTest, TheFirstFormWritesAllInTheDirectoryItReadTheModuleIn) {
  TempDir dir;
  std::string raw;
  for (int i = 0; i < 400; ++i) raw += kRaw;
  const std::string done = Filtered(dir, raw);
  int here = 0, there = 0, refused = 0, swaps = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (const char* name : {"d", "outside", "d.aside"}) fs::remove_all(dir / name);
    fs::create_directories(dir / "d");
    fs::create_directories(dir / "outside");
    dir.Write("d/M.BAS", raw);
    dir.Write("outside/M.BAS", raw);
    RunResult r;
    {
      Swapper swapper(dir / "d", dir / "d.aside", "outside", 9000 + run);
      r = RunBinary(kBinary, {"d/m"}, dir.path());
      swapper.Stop();
      swaps += swapper.swaps();
    }
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(dir / "d")));
    const auto inside = Snapshot(dir / "d");
    const auto outside = Snapshot(dir / "outside");
    const std::map<std::string, std::string> untouched{{"M.BAS", raw}};
    const std::map<std::string, std::string> replaced{{"M.BAS", done}, {"M.BAK", raw}};
    if (r.status == 0) {
      // All of the run in one directory, the other as it was.
      EXPECT_TRUE((inside == replaced && outside == untouched) || (inside == untouched && outside == replaced));
      ++(inside == replaced ? here : there);
    } else {
      // The directory was missing for the instant the run looked.
      ++refused;
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(inside, untouched);
      EXPECT_EQ(outside, untouched);
    }
  }
  std::cout << "[ counts ] " << kRuns << " runs, " << swaps << " swaps: written in the directory " << here
            << ", through the link to the other " << there << ", not opened " << refused << "\n";
  EXPECT_GT(there + refused, 0) << "no swap was ever seen";
}

// The walk holds open only the directories from the top to the one it
// lists, and each module in flight only its own: a tree of many more
// directories than the descriptors the process may have is written whole.
TEST(TreeSwapTest, AWideAndDeepTreeNeedsFewDescriptors) {
  TempDir dir;
  std::string deep = "t/deep";
  for (int i = 0; i < 12; ++i) deep += "/d";
  fs::create_directories(dir / deep);
  dir.Write(deep + "/m.bas", kRaw);
  for (int i = 0; i < 300; ++i) {
    const std::string sub = "t/w" + std::to_string(i);
    fs::create_directories(dir / sub);
    dir.Write(sub + "/m.bas", kRaw);
  }
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const RunResult r = RunBinary(
        "/bin/sh", {"-c", std::string("ulimit -n 40 && exec \"$0\" --write --quiet --jobs ") + jobs + " t", kBinary},
        dir.path());
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(ReadFile(dir / (deep + "/m.bas")), Filtered(dir, kRaw));
    EXPECT_EQ(ReadFile(dir / "t/w299/m.bas"), Filtered(dir, kRaw));
    const RunResult check = RunBinary(kBinary, {"--check", "t"}, dir.path());
    EXPECT_EQ(check.out, "0 of 301 modules would change\n");
    dir.Write(deep + "/m.bas", kRaw);
    dir.Write("t/w299/m.bas", kRaw);
  }
}

// A directory that its user may search and write but not read still has
// its modules replaced by name in both forms, as before it was held open.
TEST(ReplacedModuleTest, ADirectoryThatCannotBeListedStillHasItsModulesReplaced) {
  const Words forms[] = {{"--write", "d/M.BAS"}, {"d/M"}};
  for (const Words& arguments : forms) {
    SCOPED_TRACE(arguments[0]);
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    fs::create_directories(dir / "d");
    dir.Write("d/M.BAS", kRaw);
    ASSERT_EQ(chmod((dir / "d/M.BAS").c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir / "d").c_str(), 0333), 0);
    ChildOptions options{arguments, dir.path(), false};
    options.unprivileged = true;
    options.errorPath = dir / "err.txt";
    Child child(kBinary, options);
    const int status = child.Finish();
    ASSERT_EQ(chmod((dir / "d").c_str(), 0755), 0);
    if (status == 126 || status == 127) GTEST_SKIP() << "the unprivileged user cannot reach " << dir.path();
    EXPECT_EQ(status, 0) << ReadFile(dir / "err.txt");
    EXPECT_EQ(ReadFile(dir / "d/M.BAS"), Filtered(dir, kRaw));
  }
}

// A link named on the command line is written through in both forms: the
// file it leads to is replaced beside its own name, and the link stays.
TEST(TreeSwapTest, ALinkNamedOnTheCommandLineIsWrittenThrough) {
  const Words forms[] = {{"--write", "LINK.BAS"}, {"--write", "--backup", "LINK.BAS"}, {"link"}};
  for (const Words& arguments : forms) {
    SCOPED_TRACE(arguments[0] + " " + arguments.back());
    TempDir dir;
    fs::create_directories(dir / "real");
    dir.Write("real/Prog.bas", kRaw);
    ASSERT_EQ(symlink("real/Prog.bas", (dir / "LINK.BAS").c_str()), 0);
    const RunResult r = RunBinary(kBinary, arguments, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(fs::read_symlink(dir / "LINK.BAS"), "real/Prog.bas");
    std::map<std::string, std::string> want{{"Prog.bas", Filtered(dir, kRaw)}};
    if (arguments.size() != 2) want["Prog.BAK"] = kRaw;
    EXPECT_EQ(Snapshot(dir / "real"), want);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "files beside the link";
  }
}

// A POSIX ACL as the kernel keeps it in "system.posix_acl_access": a
// version, then (tag, permissions, id) entries in the order of their tags.
std::string Acl(const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>& entries) {
  std::string bytes;
  auto put = [&](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}
constexpr std::uint16_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xffffffff;

std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> found;
  std::string names(4096, '\0');
  const ssize_t size = llistxattr(path.c_str(), names.data(), names.size());
  if (size < 0) return found;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value(4096, '\0');
    const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) found[name] = value.substr(0, static_cast<std::size_t>(got));
  }
  return found;
}

bool SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
  return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Every form that replaces a module gives the new one the module's mode,
// all twelve bits, its ACL and its extended attributes; an ACL that the
// directory would give new files by default is not the module's, and the
// new one does not get it either.
TEST(ReplacedModuleTest, KeepsTheModesAclAndExtendedAttributes) {
  {
    TempDir probe;
    probe.Write("f", "");
    if (!SetAttribute(probe / "f", "user.tavlo", "x") ||
        !SetAttribute(probe / "f", "system.posix_acl_access",
                      Acl({{kUserObj, 6, kNoId}, {kGroupObj, 4, kNoId}, {kOther, 0, kNoId}}))) {
      GTEST_SKIP() << "the file system of the temporary directory keeps no user attributes or ACLs";
    }
  }
  // Someone the module grants reading, and whose right its mask limits:
  // group::--- with mask::r-- shows as the group bits r--.
  const std::string narrowAcl =
      Acl({{kUserObj, 6, kNoId}, {kUser, 4, 4321}, {kGroupObj, 0, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}});
  const std::string defaultAcl =
      Acl({{kUserObj, 7, kNoId}, {kUser, 6, 4321}, {kGroupObj, 0, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});
  struct Case {
    std::string name;
    mode_t mode;
    std::map<std::string, std::string> attributes;
    std::string directoryDefault;  // a default ACL of the module's directory
  };
  const Case cases[] = {
      {"set-user-id, set-group-id and sticky", 07751, {}, ""},
      {"an ACL whose mask is wider than its group", 0640, {{"system.posix_acl_access", narrowAcl}}, ""},
      {"user attributes", 0604, {{"user.tavlo", "value"}, {"user.empty", ""}}, ""},
      {"a default ACL of the directory", 0600, {}, defaultAcl},
  };
  const Words forms[] = {{"--write", "d/m.bas"}, {"--write", "--backup", "d"}, {"d/m"}};
  for (const Case& c : cases) {
    for (const Words& arguments : forms) {
      SCOPED_TRACE(c.name + ", " + arguments[0] + " " + arguments.back());
      TempDir dir;
      fs::create_directories(dir / "d");
      if (!c.directoryDefault.empty()) {
        ASSERT_TRUE(SetAttribute(dir / "d", "system.posix_acl_default", c.directoryDefault));
      }
      dir.Write("d/m.bas", kRaw);
      ASSERT_EQ(chmod((dir / "d/m.bas").c_str(), c.mode), 0);
      for (const auto& [name, value] : c.attributes) ASSERT_TRUE(SetAttribute(dir / "d/m.bas", name, value));
      if (!c.attributes.count("system.posix_acl_access")) {
        removexattr((dir / "d/m.bas").c_str(), "system.posix_acl_access");  // none inherited
      }
      ASSERT_EQ(chmod((dir / "d/m.bas").c_str(), c.mode), 0);
      struct stat before {};
      ASSERT_EQ(stat((dir / "d/m.bas").c_str(), &before), 0);
      const auto attributes = AttributesOf(dir / "d/m.bas");
      const RunResult r = RunBinary(kBinary, arguments, dir.path());
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      struct stat after {};
      ASSERT_EQ(stat((dir / "d/m.bas").c_str(), &after), 0);
      EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
      EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
      EXPECT_EQ(AttributesOf(dir / "d/m.bas"), attributes);
    }
  }
}

}  // namespace
}  // namespace tavlo
