/*
 * Checks the priority lowering on fresh threads, because lowering is one-way and must not reach
 * the test's own thread. It checks that the caller and the threads it starts drop, that the main
 * thread does not, and that a thread already lower is left alone.
 */
#include "commands/background_priority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace korvane::desktop {
namespace {

int own_priority() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

TEST(BackgroundPriority, LowersTheCallingThreadAndWhatItStartsButNoOtherThread) {
  const int before = own_priority();
  // If the test already runs above nice 10, that higher value is what to expect.
  const int wanted = std::max(before, kBackgroundNice);
  bool lowered = false;
  int lowered_to = 0;
  int started_at = 0;
  std::thread worker([&] {
    lowered = lower_to_background_priority();
    lowered_to = own_priority();
    std::thread([&] { started_at = own_priority(); }).join();
  });
  worker.join();
  EXPECT_TRUE(lowered);
  EXPECT_EQ(lowered_to, wanted);
  EXPECT_EQ(started_at, wanted);
  EXPECT_EQ(own_priority(), before);
}

TEST(BackgroundPriority, AThreadThatStandsLowerKeepsItsPriority) {
  // At least 15, and capped at 19, the highest nice value Linux allows.
  const int lower = std::min(19, std::max(own_priority(), kBackgroundNice + 5));
  int kept = 0;
  std::thread worker([&] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), lower), 0);
    EXPECT_TRUE(lower_to_background_priority());
    kept = own_priority();
  });
  worker.join();
  EXPECT_EQ(kept, lower);
}

}  // namespace
}  // namespace korvane::desktop
