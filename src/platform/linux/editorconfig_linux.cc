#include "platform/linux/editorconfig_linux.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/editorconfig_library.h"

namespace tavlo {
namespace {

// What stands at one place the library would read an .editorconfig file.
enum class Candidate { None, File, Refused };

// Looks at `name` before the library opens it by that name: only a regular
// file of at most kMaxEditorConfigBytes may be read. A named pipe would
// hold the run for ever (the library's open waits for a writer), a device
// such as /dev/zero would be read for ever; the file is opened without
// waiting and checked by its descriptor. A name that leads nowhere, or to
// nothing that can be opened, the library passes over too.
Candidate Look(const std::string& name, std::string& problem) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return Candidate::None;
  if (!S_ISREG(st.st_mode)) {
    problem = name + ": not a regular file";
    return Candidate::Refused;
  }
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Candidate::None;
  Candidate candidate = Candidate::File;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = name + ": not a regular file";
    candidate = Candidate::Refused;
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxEditorConfigBytes) {
    problem = name + ": larger than 1 MiB";
    candidate = Candidate::Refused;
  } else {
    // Read to the bound and a byte past it, so that a file that grew since
    // its size was taken is still refused.
    char buffer[16384];
    std::size_t size = 0;
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      size += static_cast<std::size_t>(got);
      if (size > kMaxEditorConfigBytes) {
        problem = name + ": larger than 1 MiB";
        candidate = Candidate::Refused;
        break;
      }
    }
  }
  close(fd);
  return candidate;
}

// Checks every .editorconfig file the library opens for the file at `full`
// (absolute and normal): those of its directory and of each one above it
// up to the root of the file system, since the library opens them all
// before it heeds a root = true; false, with the problem, at the first
// that must not be read.
bool AllReadable(const std::filesystem::path& full, std::string& problem) {
  std::filesystem::path directory = full.parent_path();
  for (;;) {
    std::string name = directory.string();
    if (!name.ends_with('/')) name += '/';
    name += ".editorconfig";
    const Candidate candidate = Look(name, problem);
    if (candidate == Candidate::Refused) return false;
    const std::filesystem::path up = directory.parent_path();
    if (up == directory || up.empty()) return true;
    directory = up;
  }
}

}  // namespace

ConfigFound EditorConfigFiles::For(const std::string& path) const {
  ConfigFound found;
  // The library wants the file's full name; it reads no file but the
  // `.editorconfig` files of the directories on its way.
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return found;
  full = full.lexically_normal();
  // The library opens those files by name, so each is looked at first.
  if (!AllReadable(full, found.broken)) return found;
  return EditorConfigOf(full.string());
}

}  // namespace tavlo

namespace tavlo {
namespace {

// The patterns a section's glob stands for, its braces spread out:
// "*.{bas,bi}" gives "*.bas" and "*.bi". Numeric ranges stay as written.
void SpreadBraces(const std::string& glob, std::vector<std::string>& into) {
  const std::size_t open = glob.find('{');
  if (open == std::string::npos) {
    into.push_back(glob);
    return;
  }
  int depth = 0;
  std::size_t close = std::string::npos;
  std::vector<std::size_t> commas;
  for (std::size_t i = open; i < glob.size(); ++i) {
    if (glob[i] == '{') ++depth;
    if (glob[i] == '}' && --depth == 0) {
      close = i;
      break;
    }
    if (glob[i] == ',' && depth == 1) commas.push_back(i);
  }
  if (close == std::string::npos || commas.empty()) {
    into.push_back(glob);
    return;
  }
  const std::string head = glob.substr(0, open);
  const std::string tail = glob.substr(close + 1);
  std::size_t from = open + 1;
  commas.push_back(close);
  for (const std::size_t comma : commas) {
    SpreadBraces(head + glob.substr(from, comma - from) + tail, into);
    from = comma + 1;
  }
}

// True when the section `glob` of the .editorconfig in `directory` takes
// the file `full`: a glob without "/" matches its name in any directory
// below, one with "/" its path from `directory`.
bool SectionTakes(const std::string& glob, const std::filesystem::path& directory,
                  const std::filesystem::path& full) {
  const std::string below = full.lexically_relative(directory).string();
  std::vector<std::string> patterns;
  SpreadBraces(glob, patterns);
  for (std::string pattern : patterns) {
    const bool anywhere = pattern.find('/') == std::string::npos;
    if (pattern.starts_with('/')) pattern.erase(0, 1);
    const bool deep = pattern.find("**") != std::string::npos;
    const std::string subject = anywhere ? full.filename().string() : below;
    if (fnmatch(pattern.c_str(), subject.c_str(), deep ? 0 : FNM_PATHNAME) == 0) return true;
  }
  return false;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The lines of one .editorconfig that set `name` for the file `full`: the
// last one, from 1; 0 when none does. `root` tells whether it says
// root = true.
std::size_t LineSetting(const std::string& file, const std::filesystem::path& full, const std::string& name,
                        bool& root) {
  std::ifstream in(file);
  std::string line;
  std::size_t number = 0;
  std::size_t found = 0;
  bool inSection = false;
  bool preamble = true;
  const std::filesystem::path directory = std::filesystem::path(file).parent_path();
  while (std::getline(in, line)) {
    ++number;
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    if (text[0] == '[' && text.back() == ']') {
      preamble = false;
      inSection = SectionTakes(text.substr(1, text.size() - 2), directory, full);
      continue;
    }
    const std::size_t equals = text.find_first_of("=:");
    if (equals == std::string::npos) continue;
    const std::string key = Lower(Trimmed(text.substr(0, equals)));
    if (preamble) {
      if (key == "root" && Lower(Trimmed(text.substr(equals + 1))) == "true") root = true;
      continue;
    }
    if (inSection && key == name) found = number;
  }
  return found;
}

}  // namespace

std::vector<std::string> EditorConfigFiles::OriginsOf(const std::string& path, const ConfigFound& found) const {
  std::vector<std::string> origins;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
  if (error || !found.broken.empty()) return std::vector<std::string>(found.values.size());
  for (const auto& value : found.values) {
    std::string origin;
    std::filesystem::path directory = full.parent_path();
    for (;;) {
      const std::string file = (directory / ".editorconfig").string();
      bool root = false;
      if (const std::size_t line = LineSetting(file, full, value.first, root); line != 0) {
        origin = file + ":" + std::to_string(line);
        break;
      }
      const std::filesystem::path up = directory.parent_path();
      if (root || up == directory || up.empty()) break;
      directory = up;
    }
    origins.push_back(origin);
  }
  return origins;
}

}  // namespace tavlo
