/*
 * Tests that for_each_index works every index once on no more threads than asked, that its workers
 * truly overlap, that refused helpers leave their share to the threads that started, and that a
 * thrown exception reaches the caller only after the calls under way return. Calls per index are
 * counted in atomics and thread ids gathered under a mutex, since work runs on several threads at
 * once.
 */
#include "batch/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane::batch {
namespace {

TEST(WorkerPoolTest, EveryIndexOnceOnAtMostTheGivenNumberOfThreads) {
  struct Case {
    std::size_t count;
    unsigned workers;
  };
  // The cases cover zero items, fewer items than workers, a single worker and the default count
  // (0).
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
    // The smaller of workers and items caps the threads: {3, 8} may use at most three.
    EXPECT_LE(threads.size(), std::min<std::size_t>(workers, c.count));
  }
}

TEST(WorkerPoolTest, DefaultCountFollowsTheCoresThisThreadMayUse) {
  // Run from a thread of its own, whose narrowed affinity goes with it.
  unsigned count = 0;
  std::thread([&count] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Keeps only the first allowed core, so the narrowed thread may run on exactly one.
    for (std::size_t cpu = 0; cpu < static_cast<std::size_t>(CPU_SETSIZE); ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    // Affinity belongs to the thread, so the main test thread keeps its full set for the check
    // below.
    count = default_worker_count();
  }).join();
  EXPECT_EQ(count, 1u) << "as under taskset -c 0";
  EXPECT_GE(default_worker_count(), 1u);
}

TEST(WorkerPoolTest, WorkersRunAtTheSameTime) {
  // Four items that each wait for all four to have started can only all see
  // the others when four threads run them together.
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  std::atomic<int> saw_all{0};
  for_each_index(4, 4, [&](std::size_t) {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    // The 30-second limit keeps the test from hanging when fewer than four threads run together; a
    // timeout leaves saw_all short of 4.
    if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == 4; })) ++saw_all;
  });
  EXPECT_EQ(saw_all.load(), 4);
}

// Starts `allowed` helpers, then refuses every further one with `refusal`.
ThreadStarter refusing_after(std::size_t allowed, std::function<void()> refusal) {
  // Shared by every copy of the returned starter, so the count carries across calls.
  auto started = std::make_shared<std::size_t>(0);
  return [=](std::function<void()> body) {
    // The refusal throws before the count grows, and start_helpers stops at that first refusal.
    if (*started == allowed) refusal();
    ++*started;
    return start_system_thread(std::move(body));
  };
}

TEST(WorkerPoolTest, AHelperThatCannotStartLeavesItsShareToTheThreadsThatDid) {
  struct Case {
    std::size_t allowed;  // helpers started before the first refusal
    std::function<void()> refusal;
  };
  const auto no_thread = [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
  const auto no_memory = [] { throw std::bad_alloc(); };
  for (const Case& c : {Case{0, no_thread}, Case{0, no_memory}, Case{2, no_thread}, Case{2, no_memory}}) {
    const std::size_t count = 40;
    std::vector<std::atomic<int>> calls(count);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for_each_index(count, 6, [&](std::size_t i) {
      ++calls[i];
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }, refusing_after(c.allowed, c.refusal));
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << c.allowed << " started, index " << i;
    // Six workers would mean six threads, but only the allowed helpers plus the caller can have
    // run.
    EXPECT_LE(threads.size(), c.allowed + 1);
    if (c.allowed == 0) {
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()}) << "the calling thread does it all";
    }
  }
}

TEST(WorkerPoolTest, AThrowingCallOnAnyThreadIsRethrownToTheCallerAfterTheOthersFinish) {
  // Every call that is not to throw waits until one has thrown, so the
  // exception surely starts on the thread each case asks for.
  struct Case {
    unsigned workers;
    bool throw_on_helper;
  };
  for (const Case& c : {Case{1, false}, Case{4, false}, Case{4, true}}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> thrown{false};
    std::atomic<int> unfinished{0};
    std::vector<std::atomic<int>> calls(12);
    const auto work = [&](std::size_t i) {
      ++calls[i];
      ++unfinished;
      const bool on_helper = std::this_thread::get_id() != caller;
      // exchange lets only the first matching call throw; with one worker the caller takes every
      // index, so the throw comes from it.
      if (on_helper == c.throw_on_helper && !thrown.exchange(true)) {
        --unfinished;
        throw std::runtime_error("item " + std::to_string(i) + " failed");
      }
      // The other calls sleep until the throw is seen, for about ten seconds at most, so they are
      // still under way when the failure happens.
      for (int waited_ms = 0; !thrown && waited_ms < 10000; ++waited_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      --unfinished;
    };
    try {
      for_each_index(calls.size(), c.workers, work);
      ADD_FAILURE() << "nothing was rethrown";
    } catch (const std::runtime_error& failure) {
      EXPECT_NE(std::string(failure.what()).find(" failed"), std::string::npos);
    }
    EXPECT_TRUE(thrown);
    // Zero shows that for_each_index returned only after every started call had finished.
    EXPECT_EQ(unfinished, 0) << "every call under way has returned";
    // An index claimed after the failure is not worked, so some counts may be zero but none is
    // above one.
    for (const auto& called : calls) EXPECT_LE(called, 1);
  }
}

}  // namespace
}  // namespace korvane::batch
