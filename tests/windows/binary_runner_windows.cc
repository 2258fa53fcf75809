// The runner of binaries of tests/binary_runner.h for Windows: the
// directories by std::filesystem, the program by CreateProcessW with its
// standard handles on pipes.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "binary_runner.h"
#include "platform/windows/names_windows.h"
#include "process_windows.h"

namespace tavlo::testing_support {

// Draws up to 100 random names and keeps the first for which create_directory returns true. It
// returns false for a directory that already exists, so two tests never share one. generic_string
// gives the path forward slashes.
TempDir::TempDir() {
  const std::filesystem::path root = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 pick(seed());
  for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
    const std::filesystem::path name = root / ("tavlo-test-" + std::to_string(pick() % 1000000000));
    std::error_code error;
    if (std::filesystem::create_directory(name, error)) path_ = name.generic_string();
  }
  if (path_.empty()) throw std::runtime_error("no temporary directory could be made");
}

// Errors go into an ignored error_code throughout, since an exception leaving a destructor would
// end the test program.
TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files are made writable first, so that they go too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  // Binary mode keeps the bytes exact: in text mode each \n would be written as \r\n.
  std::ofstream out(std::filesystem::u8path(*this / name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lists the top level only: subdirectories are skipped, and a directory that cannot be opened
// gives an empty map.
std::map<std::string, std::string> TempDir::Files() const {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    if (entry.is_regular_file(ignored)) {
      const std::string name = Utf8Of(entry.path().filename().wstring());
      files[name] = ReadFile(*this / name);
    }
  }
  return files;
}

// A file that cannot be opened gives an empty string, not an error, so a missing file reads like
// an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The binary comes first because CreateProcessW is given no application name and takes the program
// from the first word. Every word is quoted, so blanks stay within it and an empty argument still
// counts as one.
std::wstring CommandLineOf(const std::string& binary, const std::vector<std::string>& arguments) {
  std::wstring line;
  std::vector<std::string> words{binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (const std::string& word : words) {
    if (!line.empty()) line += L' ';
    const std::wstring wide = WideOf(word);
    line += L'"';
    std::size_t slashes = 0;
    for (const wchar_t c : wide) {
      if (c == L'\\') {
        ++slashes;
      } else if (c == L'"') {
        line.append(2 * slashes + 1, L'\\');
        slashes = 0;
      } else {
        slashes = 0;
      }
      line += c;
    }
    line.append(slashes, L'\\');
    line += L'"';
  }
  return line;
}

namespace {

std::string Drain(HANDLE pipe) {
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

}  // namespace

RunResult RunBinary(const std::string& binary, const std::vector<std::string>& arguments, const std::string& cwd,
                    const std::string& input) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // The child must not inherit this side's ends: holding a write end of its own standard input, it
  // would never see the end of that input.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inRead;
  start.hStdOutput = outWrite;
  start.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::wstring line = CommandLineOf(binary, arguments);
  const std::wstring directory = WideOf(cwd);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, directory.c_str(),
                      &start, &process)) {
    throw std::runtime_error("CreateProcessW failed for " + binary);
  }
  // The child has its own copies by now. While the write ends stayed open here, Drain would never
  // see the end of the output.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  RunResult result;
  // Input and both outputs are served at the same time. Handled one after another, a full pipe
  // could block the child while this side waits on a different one.
  std::thread err([&] { result.err = Drain(errRead); });
  std::thread feed([&] {
    DWORD written = 0;
    std::string_view rest = input;
    // A write may take only part of the rest. It fails if the child ends without reading
    // everything, which just stops the feeding.
    while (!rest.empty() && WriteFile(inWrite, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
      rest.remove_prefix(written);
    }
    // Tells the child that its input is over; with empty input this happens at once.
    CloseHandle(inWrite);
  });
  result.out = Drain(outRead);
  feed.join();
  err.join();
  // The exit code is final only after the process has ended; before that GetExitCodeProcess
  // reports STILL_ACTIVE.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.status = static_cast<int>(code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}

StartedProgram::StartedProgram(const std::string& binary, const std::vector<std::string>& arguments,
                               const std::string& cwd) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // One inheritable handle, open for reading and writing, serves as all three standard handles:
  // input ends at once and output is dropped.
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null;
  start.hStdOutput = null;
  start.hStdError = null;
  PROCESS_INFORMATION process{};
  std::wstring line = CommandLineOf(binary, arguments);
  const std::wstring directory = WideOf(cwd);
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                      directory.c_str(), &start, &process);
  // Closed before the check, so that a failed start releases it too; a started child keeps its
  // inherited copy.
  CloseHandle(null);
  if (!started) throw std::runtime_error("CreateProcessW failed for " + binary);
  CloseHandle(process.hThread);
  process_ = process.hProcess;
}

// Waits for the program rather than stopping it, so one that never ends blocks here unless
// Terminate was called. Once it has ended, it no longer holds its working directory open.
StartedProgram::~StartedProgram() {
  if (process_ == nullptr) return;
  Wait();
  CloseHandle(process_);
}

// TerminateProcess only requests the end and returns, so call Wait before looking at the files
// left behind. The exit status is 9 unless the program had already ended by itself.
void StartedProgram::Terminate() { TerminateProcess(process_, 9); }

// May be called repeatedly, as the destructor does after a caller's own Wait: the handle stays
// open until then.
int StartedProgram::Wait() {
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

}  // namespace tavlo::testing_support
