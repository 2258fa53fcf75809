#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavlo::testing_support {

/// How to start the binary under test.
struct ChildOptions {
  std::vector<std::string> arguments;
  std::string cwd;
  /// Standard output to a pipe that the test reads at its own pace (so the
  /// run can be held at a point of its output); else to /dev/null.
  bool pipeOutput = true;
  /// Run as the unprivileged user "nobody" when the test runs as root, so
  /// that file permissions apply.
  bool unprivileged = false;
  /// A limit on the size of files the run may write (RLIMIT_FSIZE), with
  /// SIGXFSZ ignored so that a write beyond it fails with EFBIG; 0: none.
  long fileSizeLimit = 0;
  /// Start under ptrace, stopped before its first system call, so that the
  /// test can stop it at the entry of any system call it makes.
  bool traced = false;
  /// Standard input from this file; empty: /dev/null.
  std::string inputPath = {};
  /// Without pipeOutput: standard output to this file (opened for writing,
  /// such as /dev/full); empty: /dev/null.
  std::string outputPath = {};
  /// Without pipeOutput: standard output to this descriptor of the test's.
  int outputFd = -1;
  /// Without pipeOutput: the run starts with standard output closed.
  bool closeOutput = false;
  /// Standard error to this file, created anew; empty: the test's own.
  std::string errorPath = {};
  /// A limit on the memory the run may map (RLIMIT_AS); 0: none.
  long addressSpaceLimit = 0;
};

/// A running copy of the binary, with its standard output. Standard input
/// is /dev/null and there is no controlling terminal, so the run never
/// waits for a key and sounds no alarm.
class Child {
 public:
  Child(const std::string& binary, const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Reads standard output until `total` bytes have been read in all, or
  /// it ends; false if the watchdog ran out first.
  bool ReadUntil(std::size_t total);
  /// Sends `signal` to the run.
  void Signal(int signal) const;
  /// Traced runs: lets the run's main thread go on to the entry of its system
  /// call number `n` (from 0, counted from the start of the program; futex
  /// calls and the allocator's brk, mmap, munmap, mprotect and madvise are
  /// not counted) and holds it there, before the call is made. Returns the call's number (SYS_read...), or -1
  /// when the run ended first; `calls` then holds every call it made.
  long StopAtSystemCall(long n);
  /// Traced runs: lets a held run go on untraced; a signal sent while it was
  /// held reaches it as it goes on.
  void Release();
  /// Traced runs: the system calls made so far, in order.
  const std::vector<long>& calls() const { return calls_; }
  /// Reads the rest of standard output and waits for the end of the run.
  /// Returns the exit status, or 128 + the signal that ended it; after
  /// `watchdog` the run counts as hung, is killed, and -1 is returned.
  int Finish(std::chrono::milliseconds watchdog = std::chrono::seconds(120));

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool traced_ = false;
  int endStatus_ = -1;  // how a traced run ended, when it did so while traced
  std::vector<long> calls_;
  std::string output_;
  std::chrono::steady_clock::time_point deadline_;
};

/// True when the tests run as root, who may read and write any file.
bool RunningAsRoot();

}  // namespace tavlo::testing_support
