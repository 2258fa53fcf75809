#include "platform/worker_thread.h"

namespace tavlo {

// The start of a thread, which must keep the break from it, and the count
// of processors are the system's: each system's folder defines them in its
// threads file (linux/threads_linux.cc).

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tavlo
