#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace tavlo {

/// Runs a piece of work on a thread of its own that never takes the break
/// signal (SIGINT), so that a break always reaches the thread that polls
/// for it and can cut short a read it is blocked in.
class WorkerThread {
 public:
  explicit WorkerThread(std::function<void()> work);
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  /// Waits for the work to end, if Join has not.
  ~WorkerThread();

  /// Waits for the work to end.
  void Join();

 private:
  std::thread thread_;
};

/// The processors this process may run on (at least 1).
std::size_t ProcessorCount();

/// Sets the memory allocator's limit of arenas before any thread is
/// started, to the limit it would work out for itself: else it reads the
/// number of processors from the system the first time a thread needs an
/// arena, in whichever thread that is, and the run's own system calls vary
/// from run to run.
void PrepareForThreads();

}  // namespace tavlo
