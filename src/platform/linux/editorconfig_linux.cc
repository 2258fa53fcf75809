#include "platform/linux/editorconfig_linux.h"

#include <cerrno>
#include <filesystem>
#include <memory>

#include <editorconfig/editorconfig.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const std::unique_ptr<void, void (*)(void*)> handle(editorconfig_handle_init(), [](void* h) {
    editorconfig_handle_destroy(static_cast<editorconfig_handle>(h));
  });
  if (!handle) return found;
  const auto h = static_cast<editorconfig_handle>(handle.get());
  const int status = editorconfig_parse(full.c_str(), h);
  if (status != 0) {
    const char* file = editorconfig_handle_get_err_file(h);
    found.broken = file != nullptr ? file : ".editorconfig";
    if (status > 0) {
      found.broken += ':';
      found.broken += std::to_string(status);
      found.broken += ": not a line of an .editorconfig file";
    } else {
      const char* why = editorconfig_get_error_msg(status);
      found.broken += std::string(": ") + (why != nullptr ? why : "cannot be read");
    }
    return found;
  }
  const int count = editorconfig_handle_get_name_value_count(h);
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    editorconfig_handle_get_name_value(h, i, &name, &value);
    if (name != nullptr && value != nullptr) found.values.emplace_back(name, value);
  }
  return found;
}

}  // namespace tavlo
