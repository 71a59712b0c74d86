#include "batch/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace korvane::batch {
namespace {

TEST(WorkerPoolTest, EveryIndexOnceOnAtMostTheGivenNumberOfThreads) {
  struct Case {
    std::size_t count;
    unsigned workers;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{50, 3}, Case{20, 1}, Case{20, 0}}) {
    std::vector<std::atomic<int>> calls(c.count);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for_each_index(c.count, c.workers, [&](std::size_t i) {
      ++calls[i];
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(calls[i], 1) << i;
    const unsigned workers = c.workers == 0 ? default_worker_count() : c.workers;
    EXPECT_LE(threads.size(), std::min<std::size_t>(workers, c.count));
  }
}

TEST(WorkerPoolTest, WorkersRunAtTheSameTime) {
  // Four items that each wait for all four to have started finish only when
  // four threads run them together.
  std::atomic<int> started{0};
  for_each_index(4, 4, [&](std::size_t) {
    ++started;
    while (started.load() < 4) std::this_thread::yield();
  });
  EXPECT_EQ(started.load(), 4);
}

}  // namespace
}  // namespace korvane::batch
