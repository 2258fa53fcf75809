#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace tavlo {

/// Runs a piece of work on a thread of its own that never takes the break
/// (on Linux the signal SIGINT), so that a break always reaches the thread
/// that polls for it and can cut short a read it is blocked in. Its start
/// and ProcessorCount are the system's (platform/<system>/threads_*.cc).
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

/// Settles before any thread is started what the memory allocator would
/// otherwise look up from the system the first time some thread needs it
/// (the number of processors for its limit of arenas, the overcommit
/// setting when a thread's heap first shrinks), so that the calls a run
/// makes on its main thread are the same from run to run.
void PrepareForThreads();

}  // namespace tavlo
