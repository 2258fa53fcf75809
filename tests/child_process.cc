/*
 * Forks and execs the binary under test, then reads its output, holds it at chosen system calls
 * and collects its exit status. What the run inherits is set between fork and exec, so the test
 * process keeps its own descriptors, limits and user. A traced run may go through StopAtSystemCall
 * and Release before Finish. ReadUntil and Finish share one deadline, and Finish sets pid_ to -1
 * once the run is reaped, so that the destructor leaves it alone.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace tavlo::testing_support {
namespace {

constexpr uid_t kNobody = 65534;

// Never negative, because poll takes a negative timeout as no timeout at all. Part of a
// millisecond is cut off, so 0.9 ms left counts as 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

Child::Child(const std::string& binary, const ChildOptions& options)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::minutes(2)) {
  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps both original pipe ends out of the binary. The copy that dup2 makes as
  // descriptor 1 does not have the flag, so that one stays open.
  if (options.pipeOutput && pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The test process has one thread, so the child may call anything.
    const int devNull = open("/dev/null", O_RDWR);
    const int input = options.inputPath.empty() ? devNull : open(options.inputPath.c_str(), O_RDONLY);
    dup2(input, 0);
    if (!options.errorPath.empty()) {
      const int error = open(options.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(error, 2);
    }
    if (options.pipeOutput) {
      dup2(pipeFds[1], 1);
    } else if (options.outputFd >= 0) {
      dup2(options.outputFd, 1);
    } else if (options.closeOutput) {
      close(1);
    } else {
      const int output = options.outputPath.empty() ? devNull : open(options.outputPath.c_str(), O_WRONLY);
      dup2(output, 1);
    }
    // With descriptors 0 to 2 partly closed in the test, open may have returned one of them;
    // closing it then would take away a standard stream just set up.
    if (devNull > 2) close(devNull);
    setsid();
    if (options.addressSpaceLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                         static_cast<rlim_t>(options.addressSpaceLimit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.fileSizeLimit > 0) {
      // An ignored signal stays ignored across exec, while a handler would be reset, so the binary
      // itself sees the failed write.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.unprivileged && geteuid() == 0) {
      // The groups and the group id go first: once setuid has given up root, the process may no
      // longer change them.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    // Ignored signals and the signal mask are inherited through exec, so whatever the test runner
    // had set is undone here.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Comes after the files above are opened, so their relative paths start from the test's
    // directory, while a relative path of the binary starts from cwd.
    if (chdir(options.cwd.c_str()) != 0) _exit(127);
    if (options.traced) {
      // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
      const char* asan = getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
      // Stops before exec, which gives the parent a moment to set its ptrace options.
      raise(SIGSTOP);
    }
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (options.pipeOutput) {
    // While the parent held the writing end too, reading would never come to the end of the
    // output.
    close(pipeFds[1]);
    out_ = pipeFds[0];
  }
  if (options.traced) {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status)) {
      throw std::runtime_error("the traced run did not stop");
    }
    traced_ = true;
    // TRACESYSGOOD sets bit 0x80 in the signal of a system call stop, TRACEEXEC reports the exec
    // as an event of its own, and EXITKILL ends the run if the test process dies.
    ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
  }
}

// The size of calls_ is the number of the next counted call. With n = 2 and the calls read, futex,
// write, close, calls_ becomes read and write, and the run is held at close, which is not yet in
// the list.
long Child::StopAtSystemCall(long n) {
  bool started = !calls_.empty();  // the program runs once the exec is done
  // Resuming with 0 delivers no signal, so the SIGSTOP raised before exec is dropped here.
  int resumeWith = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(resumeWith))) != 0) {
      throw std::runtime_error("ptrace failed");
    }
    resumeWith = 0;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("waitpid failed");
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      endStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      traced_ = false;
      return -1;
    }
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      started = true;
      continue;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      resumeWith = WSTOPSIG(status);  // a signal for the run: deliver it
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info) <= 0) {
      throw std::runtime_error("PTRACE_GET_SYSCALL_INFO failed");
    }
    // Each call stops the run on entry and again on exit; counting only entries counts it once.
    // Calls made before the exec are passed over.
    if (!started || info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    const long call = static_cast<long>(info.entry.nr);
    // The run's threads wait for each other with futex calls, as many as
    // the timing makes, and whether the memory allocator takes its memory
    // by brk or by mmap depends on what the other threads freed before.
    // The other calls come in the same order each run.
    if (call == SYS_futex || call == SYS_brk || call == SYS_mmap || call == SYS_munmap || call == SYS_mprotect ||
        call == SYS_madvise) {
      continue;
    }
    if (static_cast<long>(calls_.size()) == n) return call;
    calls_.push_back(call);
  }
}

void Child::Release() {
  if (!traced_) return;
  ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
  traced_ = false;
}

Child::~Child() {
  // Finish leaves -1 here after reaping; kill with -1 would signal every process the test is
  // permitted to signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

bool Child::ReadUntil(std::size_t total) {
  char buffer[65536];
  while (out_ >= 0 && output_.size() < total) {
    pollfd fd{out_, POLLIN, 0};
    const int ready = poll(&fd, 1, MillisecondsLeft(deadline_));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Never takes more than was asked for, so the rest stays in the pipe and a run that writes
    // enough blocks there.
    const std::size_t want = std::min(sizeof buffer, total - output_.size());
    const ssize_t got = read(out_, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(out_);
      // From now on ReadUntil returns true at once, even when fewer than `total` bytes came. A
      // read error counts as the end of the output too.
      out_ = -1;
      break;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void Child::Signal(int signal) const { kill(pid_, signal); }

int Child::Finish(std::chrono::milliseconds watchdog) {
  // StopAtSystemCall has already reaped this run, so only the output left in the pipe is read;
  // another waitpid would fail.
  if (endStatus_ >= 0) {
    ReadUntil(std::string::npos);
    pid_ = -1;
    return endStatus_;
  }
  deadline_ = std::chrono::steady_clock::now() + watchdog;
  // The output is drained before the wait, since a run blocked on a full pipe could not exit.
  if (!ReadUntil(std::string::npos)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
  }
  int status = 0;
  for (;;) {
    // Polled rather than waited for, because a run can close its output and still hang, and the
    // deadline must hold then too.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (MillisecondsLeft(deadline_) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace tavlo::testing_support
