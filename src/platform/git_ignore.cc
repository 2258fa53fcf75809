#include "platform/git_ignore.h"

#include <map>
#include <string_view>

#include <git2.h>

namespace tavlo {
namespace {

std::string LastGitError() {
  const git_error* error = git_error_last();
  return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

class GitWorkTree : public WorkTreeIgnores {
 public:
  GitWorkTree(git_repository* repository, std::string top, GitIgnoreSystem system)
      : repository_(repository), top_(std::move(top)), system_(system) {}
  ~GitWorkTree() override { git_repository_free(repository_); }
  GitWorkTree(const GitWorkTree&) = delete;
  GitWorkTree& operator=(const GitWorkTree&) = delete;

  IgnoreAnswer Ask(const std::string& below) override {
    // The path's own .gitignore, when it is a folder, speaks only of what
    // is inside it: those of the folders above it decide.
    IgnoreAnswer answer;
    const std::size_t slash = below.rfind('/');
    answer.error = ProblemOnTheWay(slash == std::string::npos ? std::string_view() : std::string_view(below).substr(0, slash));
    if (!answer.error.empty()) return answer;
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repository_, below.c_str()) < 0) {
      answer.error = top_ + below + ": git cannot tell whether it is ignored: " + LastGitError();
      return answer;
    }
    answer.ignored = ignored == 1;
    return answer;
  }

  std::string Unreadable(const std::string& below) override { return ProblemOnTheWay(below); }

  // The first .gitignore that cannot be read in the folders from the top
  // down to the folder `below`, it included; each folder is looked at once.
  std::string ProblemOnTheWay(std::string_view below) {
    std::size_t end = 0;
    while (true) {
      const std::string folder(below.substr(0, end));
      const auto [seen, added] = folders_.try_emplace(folder);
      if (added) seen->second = system_.look(top_ + folder + (folder.empty() ? "" : "/") + ".gitignore");
      if (!seen->second.empty()) return seen->second;
      if (end >= below.size()) return {};
      const std::size_t slash = below.find('/', end + 1);
      end = slash == std::string_view::npos ? below.size() : slash;
    }
  }

 private:
  git_repository* repository_;
  std::string top_;  // the work tree's top, ending in "/"
  GitIgnoreSystem system_;
  std::map<std::string, std::string> folders_;  // folder below the top -> its .gitignore's problem
};

}  // namespace

GitIgnores::GitIgnores(GitIgnoreSystem system) : system_(system) {}

GitIgnores::~GitIgnores() {
  if (started_) git_libgit2_shutdown();
}

WorkTreeFound GitIgnores::Find(const std::string& path) const {
  // libgit2 starts at the first walk, not with the program: its start reads
  // the system's certificates, which a run that walks no folder (the
  // filter, the plain form, the language server) should not pay for.
  std::call_once(startOnce_, [this] {
    git_libgit2_init();
    started_ = true;
  });
  WorkTreeFound found;
  const std::string real = system_.realPath(path);
  if (real.empty()) return found;
  git_repository* repository = nullptr;
  const int opened = git_repository_open_ext(&repository, real.c_str(), 0, nullptr);
  if (opened == GIT_ENOTFOUND) return found;
  if (opened < 0) {
    found.error = "its git repository cannot be read: " + LastGitError();
    return found;
  }
  const char* workdir = git_repository_workdir(repository);
  std::string top = workdir != nullptr ? system_.realPath(workdir) : std::string();
  if (top.empty()) {  // a bare repository has no work tree
    git_repository_free(repository);
    return found;
  }
  if (!top.ends_with('/')) top += '/';
  const std::string here = real.ends_with('/') ? real : real + "/";
  if (!here.starts_with(top)) {  // inside the repository's own folder
    git_repository_free(repository);
    return found;
  }
  auto tree = std::make_unique<GitWorkTree>(repository, top, system_);
  found.below = here.substr(top.size());
  std::string below = found.below;
  if (!below.empty()) below.pop_back();
  found.error = tree->ProblemOnTheWay(below);
  found.rules = std::move(tree);
  return found;
}

}  // namespace tavlo
