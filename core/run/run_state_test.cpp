/*
 * Checks that Busy admits one run at a time until its guard is released or destroyed, and that a
 * copy of Cancelled shares one flag with the original.
 */
#include "run/run_state.h"

#include <gtest/gtest.h>

namespace korvane::run {
namespace {

TEST(BusyTest, OneRunAtATimeUntilItsGuardIsReleasedOrDestroyed) {
  Busy busy;
  {
    auto first = busy.try_start();
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(busy.in_progress());
    auto second = busy.try_start();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().display(), "A run is already in progress.");

    // The move leaves first empty, so only moved can free Busy, and the run stays marked as in
    // progress.
    BusyGuard moved = std::move(*first);
    EXPECT_TRUE(busy.in_progress()) << "a moved guard still holds the run";
    moved.release();
    EXPECT_FALSE(busy.in_progress());
    auto third = busy.try_start();
    ASSERT_TRUE(third.ok());
    moved.release();  // a second release must not free the third run
    EXPECT_TRUE(busy.in_progress());
  }
  EXPECT_FALSE(busy.in_progress()) << "destroying the guard ends the run";
}

TEST(CancelledTest, CopiesShareOneFlag) {
  const Cancelled cancelled;
  // A copy copies the shared_ptr, not the flag, so a stop or a clear through either one is seen by
  // both.
  const Cancelled copy = cancelled;
  EXPECT_FALSE(cancelled.is_set());
  copy.request_stop();
  EXPECT_TRUE(cancelled.is_set());
  EXPECT_TRUE(cancelled.flag()->load());
  cancelled.clear();
  EXPECT_FALSE(copy.is_set());
}

}  // namespace
}  // namespace korvane::run
