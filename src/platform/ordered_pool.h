#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/worker_thread.h"

namespace tavlo {

/// Runs task(0) ... task(count - 1) on up to `workers` threads and hands
/// each result to take(i, result) on the calling thread, in the order of i,
/// so that what is taken is what one thread doing it all would take. At
/// most `window` tasks (at least 1) are running or waiting to be taken at
/// once, which bounds the memory their results hold. When take returns
/// false no further task is started and RunInOrder returns once the running
/// ones have ended. A task's exception is thrown here in its turn, after the
/// results before it were taken; so is one of take. With one worker, or
/// where no thread can be started, the tasks run on the calling thread.
/// When the threads' run ends before every task was taken, `release`, if
/// set, is called on the calling thread before the running tasks are waited
/// for: tasks that wait on something of the caller's are let go by it.
template <typename Result>
void RunInOrder(std::size_t count, std::size_t workers, std::size_t window,
                const std::function<Result(std::size_t)>& task,
                const std::function<bool(std::size_t, Result&)>& take,
                const std::function<void()>& release = {}) {
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr error;
    bool done = false;
  };
  struct Shared {
    std::mutex mutex;
    std::condition_variable resultDone;   // the consumer waits for its next result
    std::condition_variable windowFreed;  // workers wait for room to start a task
    std::vector<Slot> slots;              // task i in slot i % window
    std::size_t started = 0;
    std::size_t taken = 0;
    bool stopping = false;
  } shared;
  window = window == 0 ? 1 : window;
  shared.slots.resize(window);

  auto work = [&] {
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
      shared.windowFreed.wait(lock, [&] {
        return shared.stopping || shared.started == count || shared.started < shared.taken + window;
      });
      if (shared.stopping || shared.started == count) return;
      const std::size_t i = shared.started++;
      lock.unlock();
      Slot slot;
      try {
        slot.result.emplace(task(i));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.done = true;
      lock.lock();
      shared.slots[i % window] = std::move(slot);
      if (i == shared.taken) shared.resultDone.notify_one();
    }
  };

  std::vector<std::unique_ptr<WorkerThread>> threads;
  for (std::size_t t = 0; workers > 1 && t < workers && t < count; ++t) {
    try {
      threads.push_back(std::make_unique<WorkerThread>(work));
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  if (threads.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = task(i);
      if (!take(i, result)) return;
    }
    return;
  }

  std::exception_ptr error;
  bool allTaken = true;
  for (std::size_t i = 0; i < count && allTaken; ++i) {
    Slot slot;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.resultDone.wait(lock, [&] { return shared.slots[i % window].done; });
      slot = std::move(shared.slots[i % window]);
      shared.slots[i % window] = Slot{};
      ++shared.taken;
    }
    shared.windowFreed.notify_one();
    try {
      if (slot.error) std::rethrow_exception(slot.error);
      allTaken = take(i, *slot.result);
    } catch (...) {
      error = std::current_exception();  // thrown below, once the threads are joined
      allTaken = false;
    }
  }
  if (!allTaken && release) release();
  {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.stopping = true;
  }
  shared.windowFreed.notify_all();
  threads.clear();  // joins them
  if (error) std::rethrow_exception(error);
}

}  // namespace tavlo
