#include "platform/linux/git_ignore_linux.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {
namespace {

// The path with every link and `..` resolved; empty when it leads nowhere.
std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string real(resolved);
  std::free(resolved);
  return real;
}

// What stands at `name`, a place libgit2 would read a .gitignore: nothing
// (no problem), a regular file that opens without waiting, or a problem.
std::string Look(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) return name + ": not a regular file";
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return name + ": cannot be read";
  std::string problem;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) problem = name + ": not a regular file";
  close(fd);
  return problem;
}

}  // namespace

GitIgnoreRules::GitIgnoreRules() : GitIgnores(GitIgnoreSystem{RealPath, Look}) {}

}  // namespace tavlo
