// The Linux part of the threads of platform/worker_thread.h. CMake puts this
// file into the portable tavlo_platform, not tavlo_platform_linux: the rooms
// below the front ends start threads and count processors.
#include "platform/worker_thread.h"

#include <malloc.h>
#include <sched.h>

#include <csignal>
#include <thread>
#include <utility>

#include <pthread.h>

namespace tavlo {

WorkerThread::WorkerThread(std::function<void()> work) {
  // The new thread inherits the signal mask of the thread that starts it:
  // blocking SIGINT here for the moment of the start means there is no
  // instant at which the new thread could take it.
  sigset_t breakOnly;
  sigemptyset(&breakOnly);
  sigaddset(&breakOnly, SIGINT);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &breakOnly, &previous);
  try {
    thread_ = std::thread(std::move(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::size_t ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void PrepareForThreads() {
#if defined(M_ARENA_MAX) && defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
  // Left to itself the allocator reads /sys and /proc files the first time
  // some thread needs a new arena or shrinks a heap, on whichever thread
  // that happens to be: the main thread's system calls would then differ
  // from run to run, and the fault tests, which stop a traced run at its
  // n-th system call, would stop it at different instants.
  // Eight arenas a processor, as the allocator's own limit on 64-bit systems.
  mallopt(M_ARENA_MAX, static_cast<int>(8 * ProcessorCount()));
  // A thread's heap is never shrunk (its free memory stays for the next
  // part): the first shrink would read the system's overcommit setting, in
  // whichever thread frees first. Setting that turns off the allocator's
  // own rise of the size from which it maps memory of its own for a block;
  // the size is set to the top of that rise, so that the tables of a long
  // line come from the heap again and again rather than from fresh pages.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace tavlo
