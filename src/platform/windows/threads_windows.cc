// The Windows part of the threads of platform/worker_thread.h. CMake puts
// this file into the portable tavlo_platform, not tavlo_platform_windows:
// the rooms below the front ends start threads and count processors.
#include "platform/worker_thread.h"

#include <windows.h>

#include <bit>
#include <thread>
#include <utility>

namespace tavlo {

// The break key reaches a process on a thread that the system starts for
// it (the console's control handler), never on a worker: a thread starts
// as it is.
WorkerThread::WorkerThread(std::function<void()> work) : thread_(std::move(work)) {}

std::size_t ProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<unsigned long long>(process)));
  }
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active > 0) return active;
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

// The allocator of Windows asks the system nothing on a thread's first
// allocation that would differ from run to run.
void PrepareForThreads() {}

}  // namespace tavlo
