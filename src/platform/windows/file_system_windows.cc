#include "platform/windows/file_system_windows.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows/break_trap_windows.h"
#include "platform/windows/names_windows.h"
#include "platform/path_parts.h"
#include "text/runtime_error.h"

namespace tavlo {
namespace {

// The name under which the module's access list travels from the module to
// its work file, among the file's attributes.
constexpr const char* kAccessList = "windows.security_descriptor";

// The byte a run locks to have a module to itself: far beyond the end of
// any file, so that the lock keeps no reader from the module's bytes.
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0u;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool Close() {
    if (!valid()) return true;
    return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_;
};

std::int64_t TimeOf(const LARGE_INTEGER& time) { return static_cast<std::int64_t>(time.QuadPart); }

std::optional<FileStamp> StampOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  FileStamp stamp;
  const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.identity = FileIdentity(info.dwVolumeSerialNumber, index);
  const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  stamp.regular = !directory && !reparse && GetFileType(handle) == FILE_TYPE_DISK;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    stamp.changed = ChangeMark(TimeOf(basic.LastWriteTime), TimeOf(basic.ChangeTime));
  } else {
    stamp.changed = ChangeMark((static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                               info.ftLastWriteTime.dwLowDateTime);
  }
  // The read-only attribute is the one right Windows keeps on the file itself.
  stamp.permissions = directory ? 0777u : (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
  return stamp;
}

// A handle to look at what `path` stands for, through a link or not.
Handle LookAt(const std::wstring& path, bool followLinks) {
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
}

std::optional<FileStamp> StampAt(const std::wstring& path, bool followLinks) {
  const Handle handle = LookAt(path, followLinks);
  if (!handle.valid()) return std::nullopt;
  return StampOfHandle(handle.get());
}

bool IsMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_NETPATH;
}

EntryType TypeAt(const std::wstring& path, bool followLinks) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return IsMissingError(GetLastError()) ? EntryType::Missing : EntryType::Other;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!followLinks) return EntryType::Link;
    const Handle handle = LookAt(path, true);
    if (!handle.valid()) return IsMissingError(GetLastError()) ? EntryType::Missing : EntryType::Other;
    const std::optional<FileStamp> stamp = StampOfHandle(handle.get());
    if (!stamp) return EntryType::Other;
    if (stamp->permissions == 0777u) return EntryType::Directory;
    return stamp->regular ? EntryType::File : EntryType::Other;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryType::Directory;
  const Handle handle = LookAt(path, false);
  if (handle.valid() && GetFileType(handle.get()) != FILE_TYPE_DISK) return EntryType::Other;
  return EntryType::File;
}

// Reads a file at offsets, on a handle of its own (a duplicate of the
// module's), so that no reader moves another's place.
class HandleAtOffsets : public FileAtOffsets {
 public:
  HandleAtOffsets(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
    std::size_t done = 0;
    while (done < size) {
      OVERLAPPED at{};
      const std::uint64_t from = offset + done;
      at.Offset = static_cast<DWORD>(from);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_.get(), buffer + done, ask, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::ReadSource);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  Handle handle_;
  std::uint64_t size_;
};

HANDLE Duplicate(HANDLE handle) {
  HANDLE again = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &again, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return INVALID_HANDLE_VALUE;
  }
  return again;
}

// A file read in turn. A file on the disk is read by offsets of its own,
// so that its duplicates (read again, read at offsets) never move its place;
// a pipe or the console is read as it comes, and a read cut short by the
// break key (its wait cancelled) is kInterrupted.
class HandleInputFile : public InputFile {
 public:
  HandleInputFile(HANDLE handle, bool owned, bool onDisk, std::optional<FileStamp> stamp, std::string shown)
      : handle_(handle), owned_(owned), onDisk_(onDisk), stamp_(std::move(stamp)), shown_(std::move(shown)) {}
  ~HandleInputFile() override {
    if (owned_) CloseHandle(handle_);
  }
  HandleInputFile(const HandleInputFile&) = delete;
  HandleInputFile& operator=(const HandleInputFile&) = delete;

  long Read(char* buffer, std::size_t size) override {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (onDisk_) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset_);
      at.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
      if (!ReadFile(handle_, buffer, ask, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::ReadSource);
      }
      offset_ += got;
      return static_cast<long>(got);
    }
    if (!ReadFile(handle_, buffer, ask, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED) return kInterrupted;
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA) return 0;
      throw RuntimeError(ErrorKind::PathFileAccessError, ErrorSite::ReadSource);
    }
    // The console gives back an empty read when Ctrl-C ends the wait.
    if (got == 0 && WindowsBreakSeen()) return kInterrupted;
    return static_cast<long>(got);
  }

  std::unique_ptr<InputFile> ReadAgain() const override {
    if (!onDisk_) return nullptr;
    const HANDLE again = Duplicate(handle_);
    if (again == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<HandleInputFile>(again, true, true, std::nullopt, shown_);
  }
  std::unique_ptr<FileAtOffsets> AtOffsets() const override {
    if (!onDisk_) return nullptr;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) return nullptr;
    const HANDLE again = Duplicate(handle_);
    if (again == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<HandleAtOffsets>(again, static_cast<std::uint64_t>(size.QuadPart));
  }
  const FileStamp* Stamp() const override { return stamp_ ? &*stamp_ : nullptr; }
  LockResult LockExclusive() override {
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    // Held by this open file, dropped by the system when the run ends.
    if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return LockResult::Locked;
    }
    return LockResult::Busy;
  }
  std::vector<FileAttribute> Attributes() const override {
    DWORD needed = 0;
    GetKernelObjectSecurity(handle_, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::string descriptor(needed, '\0');
    if (!GetKernelObjectSecurity(handle_, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)) return {};
    return {FileAttribute{kAccessList, descriptor}};
  }

  const std::string& shown() const { return shown_; }

 private:
  HANDLE handle_;
  bool owned_;
  bool onDisk_;
  std::optional<FileStamp> stamp_;
  std::string shown_;
  std::uint64_t offset_ = 0;
};

bool IsNoRoom(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

class HandleOutputFile : public OutputFile {
 public:
  explicit HandleOutputFile(HANDLE handle) : handle_(handle) {}

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data(), ask, &written, nullptr) || written == 0) {
        throw RuntimeError(IsNoRoom(GetLastError()) ? ErrorKind::DiskFull : ErrorKind::PathFileAccessError,
                           ErrorSite::WriteWork);
      }
      written_ += written;
      bytes.remove_prefix(written);
    }
  }
  void Sync() override {
    if (FlushFileBuffers(handle_.get())) return;
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) return;
    throw RuntimeError(IsNoRoom(error) ? ErrorKind::DiskFull : ErrorKind::PathFileAccessError, ErrorSite::WriteWork);
  }
  void Close() override {
    if (!handle_.valid()) return;
    if (handle_.Close()) return;
    throw RuntimeError(IsNoRoom(GetLastError()) ? ErrorKind::DiskFull : ErrorKind::PathFileAccessError,
                       ErrorSite::CloseWork);
  }
  std::optional<FileStamp> Stamp() const override {
    if (!handle_.valid()) return std::nullopt;
    std::optional<FileStamp> stamp = StampOfHandle(handle_.get());
    if (stamp) stamp->size = written_;
    return stamp;
  }

 private:
  Handle handle_;
  std::uint64_t written_ = 0;
};

// The share mode of a module that a run reads: others may read it, and
// rename or delete its name (this run renames it itself), but never write
// to it while the run has it open; a program that has it open for writing
// already keeps the run out (a sharing violation).
constexpr DWORD kModuleShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

// Opens the regular file `path` for reading, never through a link as the
// name itself when `noFollow`; tells why when Windows would not.
std::unique_ptr<InputFile> OpenInput(const std::wstring& path, const std::string& shown, bool noFollow,
                                     const ProblemTeller& tell) {
  const std::size_t slash = shown.find_last_of("/\\");
  const std::string_view last = std::string_view(shown).substr(slash == std::string::npos ? 0 : slash + 1);
  if (const std::string problem = NameProblem(last); !problem.empty()) {
    if (tell) tell(shown + ": " + problem);
    return nullptr;
  }
  // No right to delete is asked for: a program that opens the module to
  // read it meanwhile, without sharing deletion, is let in.
  Handle handle(CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL, kModuleShare, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
  if (!handle.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    // A file whose access list the run may not read is still read.
    handle = Handle(CreateFileW(path.c_str(), GENERIC_READ, kModuleShare, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
  }
  if (!handle.valid()) {
    const DWORD error = GetLastError();
    if (tell && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)) {
      tell(shown + " is open in another program that may write it");
    } else if (tell && error == ERROR_FILENAME_EXCED_RANGE) {
      tell(shown + ": " + SystemErrorText(error));
    }
    return nullptr;
  }
  std::optional<FileStamp> stamp = StampOfHandle(handle.get());
  if (!stamp || !stamp->regular) return nullptr;
  return std::make_unique<HandleInputFile>(handle.release(), true, true, std::move(stamp), shown);
}

// Removes whatever stands at `path` (a file, read-only or not, or a link),
// but never a directory; true when nothing stands there now.
bool ClearName(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return reparse && RemoveDirectoryW(path.c_str());
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  return DeleteFileW(path.c_str()) != 0;
}

std::unique_ptr<OutputFile> CreateWorkAt(const std::wstring& path, const std::string& shown, const FileStamp& like,
                                         const std::vector<FileAttribute>& attributes, const std::string& module,
                                         const ProblemTeller& tell) {
  if (const std::string problem = NameProblem(shown); !problem.empty()) {
    if (tell) tell(shown + ": " + problem);
    return nullptr;
  }
  // A module that bears the read-only attribute is one its owner asked to
  // keep as it is: it is not replaced.
  if ((like.permissions & 0200u) == 0) {
    if (tell) tell((module.empty() ? std::string("the module") : module) + " is read-only; it is unchanged");
    return nullptr;
  }
  if (!ClearName(path)) return nullptr;
  // The work file takes the module's access list from its making on, so at
  // no instant may anyone read it who may not read the module.
  SECURITY_ATTRIBUTES security{};
  SECURITY_ATTRIBUTES* asModule = nullptr;
  for (const FileAttribute& attribute : attributes) {
    if (attribute.name == kAccessList && !attribute.value.empty() &&
        IsValidSecurityDescriptor(const_cast<char*>(attribute.value.data()))) {
      security.nLength = sizeof security;
      security.lpSecurityDescriptor = const_cast<char*>(attribute.value.data());
      asModule = &security;
    }
  }
  // CREATE_NEW fails on any entry that took the name since, a link or a
  // junction included: the file written is always this run's new one.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              asModule, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE && asModule != nullptr) {
    handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<HandleOutputFile>(handle);
}

[[noreturn]] void ThrowRenameError(DWORD error) {
  ErrorKind kind = ErrorKind::IllegalFunctionCall;
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) kind = ErrorKind::FileAlreadyExists;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) kind = ErrorKind::FileNotFound;
  throw RuntimeError(kind, ErrorSite::RenameSource);
}

void RenameAt(const std::wstring& from, const std::wstring& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return;
  ThrowRenameError(GetLastError());
}

// The rename of a file by its handle that replaces a target another handle
// holds open (the run's own of the module, for one): the name is the new
// file's at one stroke. Windows 10 (1709) and later, on NTFS.
bool ReplaceOpenTarget(const std::wstring& from, const std::wstring& to) {
  constexpr int kFileRenameInfoEx = 22;  // FILE_INFO_BY_HANDLE_CLASS
  constexpr DWORD kReplaceIfExists = 0x1;
  constexpr DWORD kPosixSemantics = 0x2;
  // The system's name of the target ("\??\C:\..."), as the call takes it.
  std::wstring name = to;
  if (name.starts_with(L"\\\\?\\")) name.replace(0, 4, L"\\??\\");
  struct RenameInfo {
    DWORD flags;
    HANDLE root;
    DWORD length;
    WCHAR name[1];
  };
  std::vector<char> buffer(sizeof(RenameInfo) + name.size() * sizeof(WCHAR));
  auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
  info->flags = kReplaceIfExists | kPosixSemantics;
  info->root = nullptr;
  info->length = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::copy(name.begin(), name.end(), info->name);
  const Handle file(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return false;
  if (!SetFileInformationByHandle(file.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileRenameInfoEx), info,
                                  static_cast<DWORD>(buffer.size()))) {
    return false;
  }
  FlushFileBuffers(file.get());
  return true;
}

void ReplaceAt(const std::wstring& from, const std::wstring& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
  DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
    if (ReplaceOpenTarget(from, to)) return;
    // Where that rename is not known (older systems, Wine), the target
    // held open is renamed aside first, as its handle shares deletion, and
    // then deleted: its name stands for nothing only between two renames.
    const std::wstring aside = to + L".~tavlo-replaced";
    DeleteFileW(aside.c_str());
    if (MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
      if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(aside.c_str());
        return;
      }
      error = GetLastError();
      MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);  // leave the names as they were
    }
  }
  throw RuntimeError(error == ERROR_FILE_NOT_FOUND ? ErrorKind::FileNotFound : ErrorKind::IllegalFunctionCall,
                     ErrorSite::RenameSource);
}

bool LinkAsAt(const std::wstring& from, const std::wstring& to) {
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  // No hard links here: FAT and other file systems without them, a file at
  // its most links, a system without the call.
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_TOO_MANY_LINKS ||
      error == ERROR_CALL_NOT_IMPLEMENTED) {
    return false;
  }
  ThrowRenameError(error);
}

bool RemoveAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  return DeleteFileW(path.c_str()) != 0;
}

bool UnlinkAt(const std::wstring& path) { return ClearName(path) && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

bool SameFileAt(const std::wstring& a, const std::wstring& b) {
  const std::optional<FileStamp> first = StampAt(a, true);
  const std::optional<FileStamp> second = StampAt(b, true);
  return first && second && first->SameFileAs(*second);
}

bool ListAt(const std::wstring& directory, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(SystemPathIn(directory, "*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  names.clear();
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8Of(name));
  } while (FindNextFileW(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

// The entry of `directory` that Windows finds for `name`, in the case the
// directory holds it; nullopt when there is none.
std::optional<std::string> FindIn(const std::wstring& directory, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || !NameProblem(name).empty()) return std::nullopt;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(SystemPathIn(directory, name).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  const std::wstring wanted = WideOf(name);
  const std::wstring_view got = found.cFileName;
  // A match by the short 8.3 name is not this name.
  if (CompareStringOrdinal(wanted.data(), static_cast<int>(wanted.size()), got.data(), static_cast<int>(got.size()),
                           TRUE) != CSTR_EQUAL) {
    return std::nullopt;
  }
  return Utf8Of(got);
}

std::string LinkTargetAt(const std::wstring& path) {
  const Handle handle = LookAt(path, true);
  if (!handle.valid()) return {};
  const DWORD size = GetFinalPathNameByHandleW(handle.get(), nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0) return {};
  std::wstring target(size, L'\0');
  const DWORD got = GetFinalPathNameByHandleW(handle.get(), target.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (got == 0 || got >= size) return {};
  target.resize(got);
  return PathOfSystem(target);
}

bool IsLinkAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::unique_ptr<Directory> DirectoryAt(std::wstring path, bool noFollow, const ProblemTeller& tell);

class WindowsDirectory : public Directory {
 public:
  WindowsDirectory(std::wstring path, Handle handle, FileStamp stamp, ProblemTeller tell)
      : path_(std::move(path)), handle_(std::move(handle)), stamp_(stamp), tell_(std::move(tell)) {}

  FileStamp Stamp() const override { return stamp_; }
  std::unique_ptr<Directory> OpenDirectory(const std::string& name) override {
    if (!NameProblem(name).empty()) return nullptr;
    return DirectoryAt(In(name), true, tell_);
  }
  bool List(std::vector<std::string>& names) override { return ListAt(path_, names); }
  EntryType TypeOf(const std::string& name, bool followLinks) override {
    if (!NameProblem(name).empty()) return EntryType::Other;
    return TypeAt(In(name), followLinks);
  }
  std::optional<FileStamp> StampOf(const std::string& name, bool followLinks) override {
    if (!NameProblem(name).empty()) return std::nullopt;
    return StampAt(In(name), followLinks);
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override { return Open(name); }
  std::unique_ptr<InputFile> OpenRegular(const std::string& name) override { return Open(name); }
  std::unique_ptr<OutputFile> CreateWork(const std::string& name, const InputFile& like) override {
    const FileStamp* stamp = like.Stamp();
    if (stamp == nullptr) return nullptr;
    const auto* module = dynamic_cast<const HandleInputFile*>(&like);
    return CreateWorkAt(In(name), name, *stamp, like.Attributes(), module != nullptr ? module->shown() : "", tell_);
  }
  bool Remove(const std::string& name) override { return NameProblem(name).empty() && RemoveAt(In(name)); }
  bool Unlink(const std::string& name) override { return NameProblem(name).empty() && UnlinkAt(In(name)); }
  void Rename(const std::string& from, const std::string& to) override { RenameAt(In(from), In(to)); }
  void Replace(const std::string& from, const std::string& to) override { ReplaceAt(In(from), In(to)); }
  bool LinkAs(const std::string& from, const std::string& to) override { return LinkAsAt(In(from), In(to)); }
  bool IsSameFile(const std::string& a, const std::string& b) override { return SameFileAt(In(a), In(b)); }
  // The renames were written through (MOVEFILE_WRITE_THROUGH).
  void Sync() override {}
  std::string Resolve(const std::string& name) override { return FindIn(path_, name).value_or(name); }
  std::string LinkTarget(const std::string& name) override {
    if (!NameProblem(name).empty() || !IsLinkAt(In(name))) return {};
    return LinkTargetAt(In(name));
  }

 private:
  std::wstring In(const std::string& name) const { return SystemPathIn(path_, name); }
  std::unique_ptr<InputFile> Open(const std::string& name) {
    if (IsLinkAt(In(name))) return nullptr;
    return OpenInput(In(name), name, true, tell_);
  }

  std::wstring path_;
  Handle handle_;  // held without sharing deletion: the directory stays where it is
  FileStamp stamp_;
  ProblemTeller tell_;
};

std::unique_ptr<Directory> DirectoryAt(std::wstring path, bool noFollow, const ProblemTeller& tell) {
  if (noFollow && IsLinkAt(path)) return nullptr;
  Handle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr));
  if (!handle.valid()) {
    // One that another program holds open for its own rename is still named
    // by its path.
    handle = Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }
  if (!handle.valid()) return nullptr;
  std::optional<FileStamp> stamp = StampOfHandle(handle.get());
  if (!stamp || stamp->permissions != 0777u) return nullptr;
  return std::make_unique<WindowsDirectory>(std::move(path), std::move(handle), *stamp, tell);
}

}  // namespace

std::unique_ptr<Directory> WindowsFileSystem::OpenDirectory(const std::string& path) {
  return DirectoryAt(SystemPath(path.empty() ? "." : path), false, tell_);
}

std::unique_ptr<InputFile> WindowsFileSystem::OpenRead(const std::string& path) {
  return OpenInput(SystemPath(path), path, false, tell_);
}

std::unique_ptr<InputFile> WindowsFileSystem::OpenRegular(const std::string& path) {
  return OpenInput(SystemPath(path), path, false, tell_);
}

std::unique_ptr<OutputFile> WindowsFileSystem::CreateWork(const std::string& path, const FileStamp& like) {
  const std::size_t slash = path.find_last_of("/\\");
  return CreateWorkAt(SystemPath(path), path.substr(slash == std::string::npos ? 0 : slash + 1), like, {}, "",
                      tell_);
}

std::unique_ptr<InputFile> WindowsFileSystem::StandardInput() {
  // Read as it comes, a file on the disk from where its handle stands.
  return std::make_unique<HandleInputFile>(GetStdHandle(STD_INPUT_HANDLE), false, false, std::nullopt, "");
}

bool WindowsFileSystem::Remove(const std::string& path) { return RemoveAt(SystemPath(path)); }

bool WindowsFileSystem::Unlink(const std::string& path) { return UnlinkAt(SystemPath(path)); }

void WindowsFileSystem::Rename(const std::string& from, const std::string& to) {
  RenameAt(SystemPath(from), SystemPath(to));
}

void WindowsFileSystem::Replace(const std::string& from, const std::string& to) {
  ReplaceAt(SystemPath(from), SystemPath(to));
}

bool WindowsFileSystem::IsSameFile(const std::string& a, const std::string& b) {
  return SameFileAt(SystemPath(a), SystemPath(b));
}

std::optional<FileStamp> WindowsFileSystem::StampOf(const std::string& path, bool followLinks) {
  return StampAt(SystemPath(path), followLinks);
}

void WindowsFileSystem::SyncDirectoryOf(const std::string&) {}

std::string WindowsFileSystem::Resolve(const std::string& path) {
  const std::vector<std::string> parts = PathParts(path, "/\\");
  std::string resolved;
  bool matching = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Before the first part "." is searched; after an empty one (a path
    // from the root) or a drive, its root.
    const std::string directory = i == 0 ? std::string(".") : resolved.empty() ? std::string("/") : resolved;
    if (i > 0) resolved += '/';
    // A drive, or a share's server and name, is kept as it is.
    const bool root = (i == 0 && IsDrive(part)) || (path.starts_with("//") && i < 4);
    if (matching && !root && !part.empty() && part != "." && part != "..") {
      if (std::optional<std::string> found = FindIn(SystemPath(directory), part)) {
        resolved += *found;
        continue;
      }
      matching = false;
    }
    resolved += part;
  }
  return resolved;
}

std::string WindowsFileSystem::LinkTarget(const std::string& path) {
  const std::wstring full = SystemPath(path);
  if (!IsLinkAt(full)) return path;
  const std::string target = LinkTargetAt(full);
  return target.empty() ? path : target;
}

EntryType WindowsFileSystem::TypeOf(const std::string& path, bool followLinks) {
  const std::size_t slash = path.find_last_of("/\\");
  if (!NameProblem(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1)).empty()) {
    return EntryType::Other;
  }
  return TypeAt(SystemPath(path), followLinks);
}

bool WindowsFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  return ListAt(SystemPath(path), names);
}

}  // namespace tavlo
