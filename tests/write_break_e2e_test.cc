// End-to-end test of a break during --write over a tree of many modules:
// the real binary, several modules at once, interrupted at random instants.
// Whatever the instant, every module whose bytes changed on disk is named
// on standard output, and so is the module of every backup made; a module
// is either as it was or wholly re-indented, and no work file is left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "child_process.h"
#include "engine/format_module.h"
#include "module_generator.h"
#include "random.h"

namespace tavlo {
namespace {

using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::TempDir;

const std::string kBinary = TAVLO_BINARY;
namespace fs = std::filesystem;

// A tree of modules "tree/dD/mNN.bas", each with its bytes and what
// re-indenting makes of them.
struct Tree {
  struct Module {
    std::string source;
    std::string formatted;
  };
  std::map<std::string, Module> modules;  // by the path the run names it with
};

const Tree& ManyModules() {
  static const Tree tree = [] {
    constexpr int kKinds = 12, kDirectories = 8, kPerDirectory = 30;
    std::vector<Tree::Module> kinds;
    for (int k = 0; k < kKinds; ++k) {
      const testing_support::GeneratedModule m = testing_support::GenerateModule(
          static_cast<std::uint32_t>(100 + k), FormatSettings{}, 600, testing_support::ModuleEnd::Closed,
          testing_support::Endings::CrLf);
      kinds.push_back({m.source, FormatModuleText(m.source, FormatSettings{})});
    }
    Tree made;
    for (int d = 0; d < kDirectories; ++d) {
      for (int i = 0; i < kPerDirectory; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tree/d%d/m%02d.bas", d, i);
        made.modules[name] = kinds[static_cast<std::size_t>(d * kPerDirectory + i) % kinds.size()];
      }
    }
    return made;
  }();
  return tree;
}

void Lay(const TempDir& dir, const Tree& tree) {
  fs::remove_all(dir / "tree");
  for (const auto& [path, module] : tree.modules) {
    fs::create_directories(fs::path(dir / path).parent_path());
    dir.Write(path, module.source);
  }
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Checks what one run left against what it said; returns how many modules
// it replaced.
std::size_t CheckRun(const TempDir& dir, const Tree& tree, bool backup, const std::string& out,
                     const std::string& when) {
  const std::set<std::string> named = Lines(out);
  std::size_t replaced = 0;
  for (const auto& [path, module] : tree.modules) {
    const std::string now = testing_support::ReadFile(dir / path);
    const std::string bak = fs::path(path).replace_extension(".BAK").string();
    const bool hasBackup = fs::exists(dir / bak);
    EXPECT_FALSE(fs::exists(dir / (path + ".@$@"))) << when << ": a work file of " << path << " is left";
    if (now == module.source) {
      EXPECT_EQ(named.count(path), 0u) << when << ": " << path << " is named but unchanged";
      EXPECT_FALSE(hasBackup) << when << ": " << bak << " was made for a module left as it was";
      continue;
    }
    EXPECT_EQ(now, module.formatted) << when << ": " << path << " is neither as it was nor re-indented";
    EXPECT_EQ(named.count(path), 1u) << when << ": " << path << " was replaced and never named";
    EXPECT_EQ(hasBackup, backup) << when << ": " << path;
    if (hasBackup) {
      EXPECT_EQ(testing_support::ReadFile(dir / bak), module.source) << when << ": " << bak;
    }
    ++replaced;
  }
  return replaced;
}

TEST(WriteBreakTest, EveryModuleReplacedBeforeABreakIsNamed) {
  const Tree& tree = ManyModules();
  TempDir dir;
  const std::string errors = dir / "errors.txt";
  auto start = [&](bool backup) {
    ChildOptions options{{"--write", "--jobs", "4", "tree"}, dir.path(), true};
    if (backup) options.arguments.insert(options.arguments.begin() + 1, "--backup");
    options.errorPath = errors;
    return std::make_unique<Child>(kBinary, options);
  };

  // A whole run sets the span of the instants.
  Lay(dir, tree);
  const auto began = std::chrono::steady_clock::now();
  std::unique_ptr<Child> whole = start(true);
  ASSERT_EQ(whole->Finish(), 0);
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
  EXPECT_EQ(CheckRun(dir, tree, true, whole->output(), "the whole run"), tree.modules.size());

  testing_support::Random random(5);
  constexpr int kRuns = 40;
  int interrupted = 0, finished = 0;
  std::size_t fewest = tree.modules.size(), most = 0;
  for (int run = 0; run < kRuns; ++run) {
    const bool backup = run % 2 == 0;
    Lay(dir, tree);
    const auto delay = std::chrono::microseconds(random.Below(static_cast<std::size_t>(span.count()) + 1));
    std::unique_ptr<Child> child = start(backup);
    usleep(static_cast<useconds_t>(delay.count()));
    child->Signal(SIGINT);
    const int status = child->Finish();
    const std::string when = "run " + std::to_string(run) + " (SIGINT after " + std::to_string(delay.count()) +
                             " us" + (backup ? ", --backup" : "") + ")";
    const std::size_t replaced = CheckRun(dir, tree, backup, child->output(), when);
    if (status == 0) {
      // The run was over before the break came: the machine is faster now
      // than it was for the whole run, so the instants are drawn sooner.
      ++finished;
      span /= 2;
      EXPECT_EQ(replaced, tree.modules.size()) << when;
      continue;
    }
    EXPECT_EQ(status, 130) << when << ": " << testing_support::ReadFile(errors);
    ++interrupted;
    fewest = std::min(fewest, replaced);
    most = std::max(most, replaced);
  }
  std::printf("SIGINT during --write over %zu modules: %d runs, %d interrupted (status 130, %zu to %zu modules "
              "replaced), %d over before the break\n",
              tree.modules.size(), kRuns, interrupted, fewest, most, finished);
  EXPECT_GE(interrupted, kRuns / 4);
}

}  // namespace
}  // namespace tavlo
