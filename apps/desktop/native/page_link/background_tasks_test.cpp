#include "page_link/background_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace korvane::desktop {
namespace {

using namespace std::chrono_literals;

TEST(BackgroundTasks, JoinsEveryTaskOnceItEnds) {
  BackgroundTasks tasks;
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tasks.start([&ran] { ran.fetch_add(1); }));
  EXPECT_TRUE(tasks.join_all_for(10s));
  EXPECT_EQ(ran.load(), 20);
  EXPECT_EQ(tasks.unjoined(), 0u);
}

TEST(BackgroundTasks, WaitsNoLongerThanToldForATaskThatBlocks) {
  BackgroundTasks tasks;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(tasks.start([released] { released.wait(); }));
  ASSERT_TRUE(tasks.start([] {}));

  EXPECT_FALSE(tasks.join_all_for(50ms));
  EXPECT_EQ(tasks.unjoined(), 1u);  // the quick one is joined meanwhile
  release.set_value();
  EXPECT_TRUE(tasks.join_all_for(10s));
  EXPECT_EQ(tasks.unjoined(), 0u);
}

TEST(BackgroundTasks, DestroysATasksObjectsBeforeItCountsAsEnded) {
  // A reply or a call held by the task must be gone once the wait says so:
  // the process may end right after.
  BackgroundTasks tasks;
  auto held = std::make_shared<int>(0);
  ASSERT_TRUE(tasks.start([held] { ++*held; }));
  ASSERT_TRUE(tasks.join_all_for(10s));
  EXPECT_EQ(*held, 1);
  EXPECT_EQ(held.use_count(), 1);
}

TEST(BackgroundTasks, LaterStartsJoinTheThreadsOfEndedTasks) {
  BackgroundTasks tasks;
  for (int i = 0; i < 200; ++i) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    ASSERT_TRUE(tasks.start([&done] { done.set_value(); }));
    ended.wait();
  }
  // Each start joined what had ended before it: no thread piles up.
  EXPECT_LT(tasks.unjoined(), 100u);
  EXPECT_TRUE(tasks.join_all_for(10s));
}

}  // namespace
}  // namespace korvane::desktop
