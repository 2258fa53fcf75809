#include "platform/windows/git_ignore_windows.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/names_windows.h"

namespace tavlo {
namespace {

// The final name of the directory `path`, every link and `..` resolved, as
// "C:/dir"; empty when it leads nowhere.
std::string RealPath(const std::string& path) {
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::vector<wchar_t> name(MAX_PATH + 1);
  DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (length == 0 || length >= name.size()) return {};
  return PathOfSystem(std::wstring_view(name.data(), length));
}

// What stands at `name`, a place libgit2 would read a .gitignore: nothing
// (no problem), a regular file that opens for reading, or a problem.
std::string Look(const std::string& name) {
  const std::wstring system = SystemPath(name);
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return name + ": not a regular file";
  HANDLE handle = CreateFileW(system.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return name + ": cannot be read";
  // A link may lead to what is no file on a disk (a device, a pipe).
  BY_HANDLE_FILE_INFORMATION information{};
  std::string problem;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    problem = name + ": not a regular file";
  }
  CloseHandle(handle);
  return problem;
}

}  // namespace

GitIgnoreRules::GitIgnoreRules() : GitIgnores(GitIgnoreSystem{RealPath, Look}) {}

}  // namespace tavlo
