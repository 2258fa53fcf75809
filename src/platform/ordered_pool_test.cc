#include "platform/ordered_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlo {
namespace {

// Tasks finish in an order set by the test, not by the clock: task i waits
// until every task of `before[i]` has finished.
class FinishOrder {
 public:
  void Finished(std::size_t i) {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(i);
    changed_.notify_all();
  }
  void WaitFor(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return std::find(finished_.begin(), finished_.end(), i) != finished_.end(); });
  }
  std::vector<std::size_t> finished() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> finished_;
};

TEST(OrderedPoolTest, ResultsAreTakenInOrderWhateverOrderTheyFinishIn) {
  for (std::size_t workers : {1, 2, 4, 8}) {
    SCOPED_TRACE(workers);
    // Task 0 ends last of the first four: it waits for 3, 3 for 2, 2 for 1.
    FinishOrder order;
    std::vector<std::size_t> taken;
    RunInOrder<std::string>(
        20, workers, 4,
        [&](std::size_t i) {
          if (workers >= 4 && i < 3) order.WaitFor(i + 1);
          order.Finished(i);
          return "r" + std::to_string(i);
        },
        [&](std::size_t i, std::string& result) {
          EXPECT_EQ(result, "r" + std::to_string(i));
          taken.push_back(i);
          return true;
        });
    ASSERT_EQ(taken.size(), 20u);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    if (workers >= 4) {
      const std::vector<std::size_t> finished = order.finished();
      EXPECT_EQ(std::vector<std::size_t>(finished.begin(), finished.begin() + 4),
                (std::vector<std::size_t>{3, 2, 1, 0}));
    }
  }
}

TEST(OrderedPoolTest, NoMoreThanTheWindowIsHeldAtOnce) {
  for (std::size_t window : {1, 3, 8}) {
    SCOPED_TRACE(window);
    // Task i may start once fewer than `window` tasks before it wait to be
    // taken: once i - window + 1 takes have begun, so at least i - window
    // have ended.
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> most{0};
    RunInOrder<int>(
        200, 6, window,
        [&](std::size_t i) {
          const std::size_t held = i - std::min<std::size_t>(i, taken);
          std::size_t seen = most;
          while (held > seen && !most.compare_exchange_weak(seen, held)) {
          }
          return 0;
        },
        [&](std::size_t, int&) {
          ++taken;
          return true;
        });
    EXPECT_EQ(taken, 200u);
    EXPECT_LE(most, window);
  }
}

TEST(OrderedPoolTest, AFalseTakeStartsNoMoreTasks) {
  for (std::size_t workers : {1, 4}) {
    SCOPED_TRACE(workers);
    std::atomic<std::size_t> started{0};
    std::vector<std::size_t> taken;
    RunInOrder<std::size_t>(
        1000, workers, 4,
        [&](std::size_t i) {
          ++started;
          return i;
        },
        [&](std::size_t i, std::size_t&) {
          taken.push_back(i);
          return i < 2;
        });
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_LE(started, 3u + 4u);
  }
}

TEST(OrderedPoolTest, AnExceptionComesInItsTurn) {
  for (std::size_t workers : {1, 3}) {
    SCOPED_TRACE(workers);
    std::vector<std::size_t> taken;
    EXPECT_THROW(RunInOrder<std::size_t>(
                     50, workers, 5,
                     [&](std::size_t i) {
                       if (i == 7) throw std::runtime_error("seven");
                       return i;
                     },
                     [&](std::size_t i, std::size_t&) {
                       taken.push_back(i);
                       return true;
                     }),
                 std::runtime_error);
    ASSERT_EQ(taken.size(), 7u);
    EXPECT_EQ(taken.back(), 6u);
  }
}

// Tasks that wait on the caller (here for a gate only the release opens)
// are let go when the run ends early, by a false take or by an exception,
// and not when every task was taken.
TEST(OrderedPoolTest, AnEarlyEndReleasesTheTasksThatWaitOnTheCaller) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "an exception" : "a false take");
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int releases = 0;
    std::vector<std::size_t> taken;
    auto run = [&] {
      RunInOrder<std::size_t>(
          100, 3, 4,
          [&](std::size_t i) {
            if (i != 0) {
              std::unique_lock<std::mutex> lock(mutex);
              opened.wait(lock, [&] { return open; });
            }
            return i;
          },
          [&](std::size_t i, std::size_t&) {
            taken.push_back(i);
            if (throws) throw std::runtime_error("first");
            return false;
          },
          [&] {
            ++releases;
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
            opened.notify_all();
          });
    };
    if (throws) {
      EXPECT_THROW(run(), std::runtime_error);
    } else {
      run();
    }
    EXPECT_EQ(taken, std::vector<std::size_t>{0});
    EXPECT_EQ(releases, 1);
  }
  int releases = 0;
  RunInOrder<std::size_t>(
      20, 3, 4, [](std::size_t i) { return i; }, [](std::size_t, std::size_t&) { return true; },
      [&] { ++releases; });
  EXPECT_EQ(releases, 0);
}

TEST(OrderedPoolTest, NothingToDo) {
  bool called = false;
  RunInOrder<int>(
      0, 4, 4,
      [&](std::size_t) {
        called = true;
        return 0;
      },
      [&](std::size_t, int&) {
        called = true;
        return true;
      });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tavlo
