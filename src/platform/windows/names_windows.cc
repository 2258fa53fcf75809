/*
 * Turns names between the UTF-8 with "/" used by the program and the wide, prefixed paths used by
 * Windows, and judges which names Windows would not take as plain files. SystemPath and
 * PathOfSystem are the two directions, both built on WideOf and Utf8Of. NameProblem works on one
 * part of a path and only reports, so the path functions do not refuse a bad name themselves.
 */
#include "platform/windows/names_windows.h"

#include <windows.h>

#include <array>

namespace tavlo {

std::wstring WideOf(std::string_view utf8) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call only measures. As the length is given, no closing null is counted.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
  }
  return utf8;
}

namespace {

// Changes ASCII letters only, whatever the locale, which is enough for the device names.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsUpper(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != upper[i]) return false;
  }
  return true;
}

// The device names that Windows finds in every directory, whatever the
// extension: "CON.BAS" is the console.
bool IsDeviceName(std::string_view name) {
  // Cut at the first full stop, then stripped of blanks: "CON .BAS" gives "CON " and then "CON".
  // Without a full stop the whole name is the stem.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kPlain) {
    if (EqualsUpper(stem, device)) return true;
  }
  if (stem.size() == 4 && (EqualsUpper(stem.substr(0, 3), "COM") || EqualsUpper(stem.substr(0, 3), "LPT"))) {
    return stem[3] >= '0' && stem[3] <= '9';
  }
  return false;
}

}  // namespace

// Gives the reason in words, or an empty text for a name that will do.
std::string NameProblem(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return {};
  if (IsDeviceName(name)) return "a name that Windows keeps for a device";
  for (const char c : name) {
    if (c == ':') return "a colon names a stream of another file, not a file";
    // The cast matters where char is signed: the byte C3 of an accented letter would be -61, below
    // 32, and the name would be refused.
    if (static_cast<unsigned char>(c) < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' ||
        c == '*') {
      return "a character that Windows does not allow in names";
    }
  }
  if (name.back() == '.' || name.back() == ' ') return "Windows drops a full stop or blank at the end of a name";
  return {};
}

// Tells a drive such as "C:", one ASCII letter and a colon, without a slash after it.
bool IsDrive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' && ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = WideOf(path.empty() ? std::string(".") : path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // A path that already has the prefix is returned as it is, so a second pass does not prefix it
  // twice.
  if (wide.size() >= 4 && wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
  // "C:" alone is the root of the drive here, as the folder of "C:/NAME.BAS".
  if (wide.size() == 2 && wide[1] == L':') wide += L'\\';
  // Without a buffer the call gives the size with the closing null, and with one the length
  // without it. For "C:\x.bas" that is 9 and then 8, so a result not below the size means failure.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  DWORD got = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) {
    full = wide;
  } else {
    full.resize(got);
  }
  if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
    // Paths in the device forms "\\.\" and "\\?\" are complete and take no further prefix.
    if (full.size() >= 4 && (full[2] == L'.' || full[2] == L'?') && full[3] == L'\\') return full;
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// Joins without asking the system for the full path, so a ".." in the name stays as written.
std::wstring SystemPathIn(const std::wstring& directory, const std::string& name) {
  std::wstring joined = directory;
  if (joined.empty() || joined.back() != L'\\') joined += L'\\';
  std::wstring wide = WideOf(name);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return joined + wide;
}

std::string PathOfSystem(std::wstring_view system) {
  if (system.starts_with(L"\\\\?\\UNC\\")) {
    // The eight characters of the prefix go, and "//" takes their place, so "\\?\UNC\server\share"
    // becomes "//server/share".
    system.remove_prefix(8);
    std::string path = "//" + Utf8Of(system);
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }
  if (system.starts_with(L"\\\\?\\")) system.remove_prefix(4);
  std::string path = Utf8Of(system);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the text itself, which is why the address of the pointer is passed and
  // LocalFree follows.
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = size > 0 && text != nullptr ? Utf8Of(std::wstring_view(text, size)) : std::string();
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line end, which would break up the sentence they are
  // put into.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  // A code without a text still gives words, as "system error 5" would for code 5.
  if (words.empty()) words = "system error " + std::to_string(code);
  return words;
}

}  // namespace tavlo
