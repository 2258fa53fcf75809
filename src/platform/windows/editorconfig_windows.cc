#include "platform/windows/editorconfig_windows.h"

#include <windows.h>


#include <string>

#include "platform/editorconfig_library.h"
#include "platform/windows/names_windows.h"

namespace tavlo {
namespace {

enum class Candidate { None, File, Refused };

// Looks at the .editorconfig file `name` (a full name of the system) before
// the library opens it.
Candidate Look(const std::wstring& name, const std::string& shown, std::string& problem) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Candidate::None;
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Candidate::None;
  Candidate candidate = Candidate::File;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      GetFileType(file) != FILE_TYPE_DISK) {
    problem = shown + ": not a regular file";
    candidate = Candidate::Refused;
  } else if (((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > kMaxEditorConfigBytes) {
    problem = shown + ": larger than 1 MiB";
    candidate = Candidate::Refused;
  }
  CloseHandle(file);
  return candidate;
}

// A name of the system in the code page that the library's fopen takes.
std::string InCodePage(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size, nullptr,
                        nullptr);
  }
  return narrow;
}

}  // namespace

ConfigFound EditorConfigFiles::For(const std::string& path) const {
  ConfigFound found;
  // The full name, without the prefix of long names, which the library
  // would not take apart.
  // A file's address from an editor reads "/C:/dir/NAME.BAS".
  const bool uriDrive = path.size() >= 3 && path[0] == '/' && IsDrive(path.substr(1, 2));
  const std::string full = PathOfSystem(SystemPath(uriDrive ? path.substr(1) : path));
  // Every folder on the way up, looked at before the library opens its file.
  for (std::size_t end = full.rfind('/'); end != std::string::npos && end > 0; end = full.rfind('/', end - 1)) {
    const std::string name = full.substr(0, end) + "/.editorconfig";
    if (Look(SystemPath(name), name, found.broken) == Candidate::Refused) return found;
    if (end == 0) break;
  }
  std::wstring wide = WideOf(full);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return EditorConfigOf(InCodePage(wide));
}

}  // namespace tavlo
