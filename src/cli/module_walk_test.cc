/*
 * Runs the module walk over an in-memory file system and compares the module paths and the problem
 * texts it gives, in order. The helper Walk builds a ModuleWalk that neither writes nor keeps
 * backups, adds the paths in turn, calls Finish so that unused patterns are reported, and splits
 * the entries into two lists. FakeIgnores plays the part of git: it finds the innermost planted
 * tree for a path and hands out a FakeWorkTree, which answers from plain sets. Each question asked
 * goes into one shared list, so a test can also check what the walk did not ask.
 */
#include "cli/module_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace tavlo {
namespace {

using Words = std::vector<std::string>;

// Work trees by the path of their top, each with the paths below its top
// that it ignores and those whose rules cannot be read.
struct FakeTree {
  std::set<std::string> ignored;
  std::set<std::string> unreadable;
  std::set<std::string> unreadableInside;  // folders whose own rules cannot be read
};

// Answers by exact path below the tree's top. An ignored folder says nothing of the paths in it,
// so a walk that went on into "src/gen" would still be told that "src/gen/g1.bas" is wanted. It
// holds references to the tree and the list of questions, so the FakeIgnores that made it must
// outlive it.
class FakeWorkTree : public WorkTreeIgnores {
 public:
  FakeWorkTree(const FakeTree& tree, std::vector<std::string>& asked) : tree_(tree), asked_(asked) {}
  IgnoreAnswer Ask(const std::string& below) override {
    asked_.push_back(below);
    IgnoreAnswer answer;
    // The error and the ignored mark are set apart from each other, so one answer can carry both.
    if (tree_.unreadable.count(below) > 0) answer.error = below + "/.gitignore: not a regular file";
    answer.ignored = tree_.ignored.count(below) > 0;
    return answer;
  }
  // These questions are not recorded in `asked`; the empty text means that the folder's own rules
  // can be read.
  std::string Unreadable(const std::string& below) override {
    return tree_.unreadableInside.count(below) > 0 ? below + "/.gitignore: cannot be read" : "";
  }

 private:
  const FakeTree& tree_;
  std::vector<std::string>& asked_;
};

class FakeIgnores : public IgnoreRules {
 public:
  // The tree whose top is the longest one `path` lies in.
  WorkTreeFound Find(const std::string& path) const override {
    WorkTreeFound found;
    std::string best;
    for (const auto& [top, tree] : trees) {
      // The slash keeps a tree "p" from claiming "pq/a.bas". For "p/inner/i.bas" both "p" and
      // "p/inner" match, and the longer one wins.
      if ((path == top || path.starts_with(top + "/")) && top.size() >= best.size()) best = top;
    }
    if (best.empty()) return found;
    // A broken top is seen only when it is a key of `trees` too, since `best` is picked from
    // there.
    if (brokenTops.count(best) > 0) {
      found.error = best + "/.git: not a repository";
      return found;
    }
    found.rules = std::make_unique<FakeWorkTree>(trees.at(best), asked);
    // "p/src" in the tree "p" is cut after two characters and becomes "src/", with the closing
    // slash that lets a name be put straight after it.
    if (path != best) found.below = path.substr(best.size() + 1) + "/";
    return found;
  }

  std::map<std::string, FakeTree> trees;
  std::set<std::string> brokenTops;
  // Mutable because Find is const, yet the work trees it makes must write here.
  mutable std::vector<std::string> asked;
};

const std::string kModule = "DO\nLOOP\n";

struct Walked {
  Words modules;   // the paths of the modules, in order
  Words problems;  // the errors and notes, in order
};

Walked Walk(MemoryFileSystem& files, const Words& paths, const IgnoreRules* ignores = nullptr,
            const Words& excludes = {}) {
  ModuleWalk walk(files, false, false, ignores, excludes);
  for (const std::string& path : paths) walk.Add(path);
  walk.Finish();
  Walked walked;
  for (const WalkEntry& entry : walk.entries()) {
    if (!entry.error.empty()) {
      // An error comes first. A note counts as a problem only when its entry has no file; a module
      // with a note beside it is listed as a module, and the note is dropped.
      walked.problems.push_back(entry.error);
    } else if (!entry.note.empty() && entry.file.empty()) {
      walked.problems.push_back(entry.note);
    } else {
      walked.modules.push_back(entry.path);
    }
  }
  return walked;
}

// A project: modules of the three kinds in mixed case, a file that is no
// module, hidden files and folders, a folder of generated modules.
void PlantProject(MemoryFileSystem& files) {
  // This assignment replaces the whole set, so a test that needs more folders inserts them after
  // the call.
  files.directories = {"p", "p/src", "p/src/gen", "p/.git", "p/.cache", "p/src/old", "p/lib"};
  for (const char* name : {"p/src/MAIN.BAS", "p/src/util.Bi", "p/src/more.bM", "p/src/notes.txt", "p/src/bas",
                           "p/src/.hidden.bas", "p/src/gen/g1.bas", "p/src/gen/g2.bi", "p/.git/x.bas",
                           "p/.cache/c.bas", "p/src/old/o.bas", "p/lib/l.bas", "p/top.bas"}) {
    files.files[name] = kModule;
  }
}

TEST(ModuleWalkTest, TakesTheThreeKindsOfModuleAndPassesOverHiddenNames) {
  MemoryFileSystem files;
  PlantProject(files);
  const Walked walked = Walk(files, {"p"});
  // Names sort by their bytes, capitals first, and a folder is walked at its own place among the
  // files: MAIN.BAS, then all of gen, then more.bM.
  EXPECT_EQ(walked.modules, (Words{"p/lib/l.bas", "p/src/MAIN.BAS", "p/src/gen/g1.bas", "p/src/gen/g2.bi",
                                   "p/src/more.bM", "p/src/old/o.bas", "p/src/util.Bi", "p/top.bas"}));
  EXPECT_TRUE(walked.problems.empty());
  // Hidden folders are not even listed.
  for (const std::string& entry : files.log) {
    EXPECT_EQ(entry.find("/.git"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("/.cache"), std::string::npos) << entry;
  }
}

TEST(ModuleWalkTest, APathNamedIsAlwaysTaken) {
  MemoryFileSystem files;
  PlantProject(files);
  FakeIgnores ignores;
  ignores.trees["p"].ignored = {"src/gen", "src/notes.txt"};
  // "c.bas" empties p/.cache, which is an error, and "g1.bas" leaves g2.bi alone in gen. "*.txt"
  // and "gen" would fit only paths that are named themselves, so they end as unused.
  const Walked walked = Walk(files, {"p/src/.hidden.bas", "p/.cache", "p/src/notes.txt", "p/src/gen"}, &ignores,
                             {"*.txt", "gen", "c.bas", "g1.bas"});
  // The folder named is walked though its work tree ignores it; the
  // patterns still hold below it.
  EXPECT_EQ(walked.modules, (Words{"p/src/.hidden.bas", "p/src/notes.txt", "p/src/gen/g2.bi"}));
  EXPECT_EQ(walked.problems, (Words{"p/.cache: --exclude leaves nothing here to re-indent",
                                    "--exclude *.txt matches nothing", "--exclude gen matches nothing"}));
}

TEST(ModuleWalkTest, ExcludePatternsLeaveOutFilesAndFolders) {
  struct Case {
    Words excludes;
    Words modules;
  };
  // Patterns are matched below "p", so none of them begins with it. A bare "gen" or "old/" is
  // found at any depth, while "/top.bas" holds at the walked top; "src/[o-z]*" takes old and
  // util.Bi but not more.bM.
  const std::vector<Case> cases = {
      {{"gen"}, {"p/lib/l.bas", "p/src/MAIN.BAS", "p/src/more.bM", "p/src/old/o.bas", "p/src/util.Bi", "p/top.bas"}},
      {{"src/*"}, {"p/lib/l.bas", "p/top.bas"}},
      // Case counts: MAIN.BAS is no *.bas.
      {{"*.bas"}, {"p/src/MAIN.BAS", "p/src/gen/g2.bi", "p/src/more.bM", "p/src/util.Bi"}},
      {{"/top.bas", "old/", "lib"}, {"p/src/MAIN.BAS", "p/src/gen/g1.bas", "p/src/gen/g2.bi", "p/src/more.bM",
                                     "p/src/util.Bi"}},
      {{"**/gen/*.bi", "src/[o-z]*"}, {"p/lib/l.bas", "p/src/MAIN.BAS", "p/src/gen/g1.bas", "p/src/more.bM",
                                       "p/top.bas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.excludes));
    MemoryFileSystem files;
    PlantProject(files);
    const Walked walked = Walk(files, {"p"}, nullptr, c.excludes);
    EXPECT_EQ(walked.modules, c.modules);
    // An empty list also shows that each pattern of the case matched something, as an unused one
    // would add a note.
    EXPECT_TRUE(walked.problems.empty()) << ::testing::PrintToString(walked.problems);
  }
}

TEST(ModuleWalkTest, PatternsThatMatchNothingOrEverythingAreNamed) {
  MemoryFileSystem files;
  PlantProject(files);
  files.directories.insert("q");
  files.files["q/a.bas"] = kModule;
  const Walked walked = Walk(files, {"p", "q"}, nullptr, {"*", "nothing*", "q"});
  EXPECT_TRUE(walked.modules.empty());
  // Each directory that is emptied gets its own error as it is walked, but an unused pattern is
  // noted once, after both. The pattern "q" does not match the directory q itself.
  EXPECT_EQ(walked.problems, (Words{"p: --exclude leaves nothing here to re-indent",
                                    "q: --exclude leaves nothing here to re-indent",
                                    "--exclude nothing* matches nothing", "--exclude q matches nothing"}));
}

TEST(ModuleWalkTest, WhatTheWorkTreeIgnoresIsPassedOver) {
  MemoryFileSystem files;
  PlantProject(files);
  files.directories.insert({"p/inner", "p/inner/.git"});
  files.files["p/inner/i.bas"] = kModule;
  files.files["p/inner/keep.bas"] = kModule;
  FakeIgnores ignores;
  ignores.trees["p"].ignored = {"src/gen", "src/util.Bi", "top.bas", "inner/keep.bas"};
  // A repository of its own inside: its own rules, from its own top.
  ignores.trees["p/inner"].ignored = {"i.bas"};
  const Walked walked = Walk(files, {"p"}, &ignores);
  // The outer tree ignores inner/keep.bas, yet it is taken, because inside p/inner only that
  // repository's rules count; they leave out i.bas instead.
  EXPECT_EQ(walked.modules,
            (Words{"p/inner/keep.bas", "p/lib/l.bas", "p/src/MAIN.BAS", "p/src/more.bM", "p/src/old/o.bas"}));
  EXPECT_TRUE(walked.problems.empty()) << ::testing::PrintToString(walked.problems);
  // Nothing below an ignored folder is asked about, and files that are no
  // modules are not asked about either.
  for (const std::string& asked : ignores.asked) {
    EXPECT_FALSE(asked.starts_with("src/gen/")) << asked;
    EXPECT_NE(asked, "src/notes.txt");
  }

  // From a folder inside the tree, the rules are asked by the paths from
  // the tree's top.
  ignores.asked.clear();
  const Walked inside = Walk(files, {"p/src"}, &ignores);
  EXPECT_EQ(inside.modules, (Words{"p/src/MAIN.BAS", "p/src/more.bM", "p/src/old/o.bas"}));
  EXPECT_NE(std::find(ignores.asked.begin(), ignores.asked.end(), "src/util.Bi"), ignores.asked.end());

  // Outside every work tree nothing is ignored.
  const Walked outside = Walk(files, {"p"}, nullptr);
  // The eight modules of the project that are not hidden, and the two of p/inner.
  EXPECT_EQ(outside.modules.size(), 10u);
}

TEST(ModuleWalkTest, RulesThatCannotBeReadLeaveTheirPathsAlone) {
  MemoryFileSystem files;
  PlantProject(files);
  files.directories.insert({"p/inner", "p/inner/.git"});
  files.files["p/inner/i.bas"] = kModule;
  FakeIgnores ignores;
  ignores.trees["p"].unreadable = {"src/gen", "top.bas"};
  ignores.trees["p"].unreadableInside = {"lib"};
  // Plants an empty tree, without which Find would never choose p/inner and its broken top would
  // go unseen.
  ignores.trees["p/inner"];
  ignores.brokenTops = {"p/inner"};
  const Walked walked = Walk(files, {"p"}, &ignores);
  EXPECT_EQ(walked.modules, (Words{"p/src/MAIN.BAS", "p/src/more.bM", "p/src/old/o.bas", "p/src/util.Bi"}));
  // The problems come in the order of the walk, whichever of the three ways the rules failed: the
  // repository, a folder's own rules, or the rules for one path. A folder is "not walked", a
  // module is "left as it is".
  EXPECT_EQ(walked.problems,
            (Words{"p/inner: not walked, since what git ignores there is unknown: p/inner/.git: not a repository",
                   "p/lib: not walked, since what git ignores there is unknown: lib/.gitignore: cannot be read",
                   "p/src/gen: not walked, since what git ignores there is unknown: src/gen/.gitignore: not a "
                   "regular file",
                   "p/top.bas: left as it is, since what git ignores there is unknown: top.bas/.gitignore: not a "
                   "regular file"}));
  // The top itself in a tree that cannot be read is not walked at all.
  const Walked top = Walk(files, {"p/inner"}, &ignores);
  EXPECT_TRUE(top.modules.empty());
  EXPECT_EQ(top.problems,
            (Words{"p/inner: not walked, since what git ignores there is unknown: p/inner/.git: not a repository"}));
}

TEST(ModuleWalkTest, NamesWithControlBytesAreShownQuoted) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // Blanks, dashes and quotes alone do not bring on the quoting; a control byte does, and then
  // quotes and backslashes are escaped too. Bytes without a short escape become three octal
  // digits, so 0x7f is \177.
  const std::vector<Case> cases = {
      {"src/a b.bas", "src/a b.bas"},
      {"-dash.bas", "-dash.bas"},
      {"src/\"q\".bas", "src/\"q\".bas"},
      {"src/new\nline.bas", "\"src/new\\nline.bas\""},
      {"a\tb\r\\\"\x01\x7f.bas", "\"a\\tb\\r\\\\\\\"\\001\\177.bas\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ShownPath(c.path), c.shown);
  }
}

TEST(ModuleWalkTest, ModuleNamesByTheirEnds) {
  struct Case {
    std::string name;
    bool module;
  };
  // Only the last ending counts, so "a.bi.txt" is no module. ".bas" is one here, since passing
  // over hidden names is the walk's business.
  const std::vector<Case> cases = {{"a.bas", true}, {"A.BI", true},   {"x.y.Bm", true}, {".bas", true},
                                   {"a.b", false},  {"a.bass", false}, {"abas", false}, {"a.bi.txt", false},
                                   {"bm", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsModuleName(c.name), c.module);
  }
}

}  // namespace
}  // namespace tavlo
