#include "page_link/main_queue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "vocabulary/memory_account.h"

namespace korvane::desktop {
namespace {

// A main context of the test's own, turned by hand.
class MainQueueTest : public ::testing::Test {
 protected:
  ~MainQueueTest() override { g_main_context_unref(context_); }

  // Turns the loop until nothing is ready, or `turns` times at most.
  void run_loop(int turns = 100000) {
    while (turns-- > 0 && g_main_context_iteration(context_, FALSE)) {
    }
  }

  GMainContext* context_ = g_main_context_new();
};

TEST_F(MainQueueTest, RunsWorkInTheOrderPostedWhateverThreadPostedIt) {
  MainQueue queue(context_);
  constexpr int kThreads = 4;
  constexpr int kEach = 500;  // several batches per thread
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<int> all;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(queue.post([&, t, i] {
          seen[static_cast<std::size_t>(t)].push_back(i);
          all.push_back(t);
        }));
      }
    });
  }
  for (std::thread& poster : posters) poster.join();
  // Work posted by work runs after what was queued before it.
  bool reposted = false;
  ASSERT_TRUE(queue.post([&] { reposted = queue.post([&] { all.push_back(-1); }); }));
  run_loop();

  EXPECT_TRUE(reposted);
  ASSERT_EQ(all.size(), std::size_t{kThreads * kEach + 1});
  EXPECT_EQ(all.back(), -1);
  for (const std::vector<int>& one : seen) {
    ASSERT_EQ(one.size(), std::size_t{kEach});
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(one[static_cast<std::size_t>(i)], i);
  }
}

TEST_F(MainQueueTest, ClosingDropsQueuedWorkUnrunAndRefusesLaterPosts) {
  auto held = std::make_shared<int>(0);
  int ran = 0;
  {
    MainQueue queue(context_);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.post([&ran, held] { ++ran; }));
    EXPECT_FALSE(queue.closed());
    queue.close();
    EXPECT_TRUE(queue.closed());
    EXPECT_EQ(held.use_count(), 1) << "closing releases the dropped work";
    EXPECT_FALSE(queue.post([&ran] { ++ran; }));
    run_loop();
    EXPECT_EQ(ran, 0);
    // A queue that goes away with work still queued leaves no source behind.
    MainQueue other(context_);
    ASSERT_TRUE(other.post([&ran] { ++ran; }));
  }
  run_loop();
  EXPECT_EQ(ran, 0);
}

// Work is posted by threads that may be short of memory: a post that fails
// leaves the queue as it was, ready work posts without allocating, and the
// main thread takes its batches without allocating either.
TEST_F(MainQueueTest, RunningOutOfMemoryLosesNoQueuedWork) {
  MainQueue queue(context_);
  std::vector<int> ran;
  ran.reserve(3);  // the work itself allocates nothing
  ASSERT_TRUE(queue.post([&] { ran.push_back(1); }));
  MemoryAccount refusing_one(std::uint64_t{1} << 40);
  refusing_one.fail_charge(1);
  {
    const ChargedScope scope(refusing_one);
    EXPECT_THROW(queue.post([&] { ran.push_back(-1); }), std::bad_alloc);
  }
  ReadyWork ready([&] { ran.push_back(2); });
  MemoryAccount full(0);
  {
    const ChargedScope scope(full);
    EXPECT_TRUE(queue.post(std::move(ready)));
  }
  EXPECT_EQ(full.charges(), 0u);
  ASSERT_TRUE(queue.post([&] { ran.push_back(3); }));
  {
    const ChargedScope scope(full);
    run_loop();
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// On a slow machine GTK's frame clock can always be ready to draw: work
// that arrives must still run, before the next frame.
TEST_F(MainQueueTest, WorkRunsBeforeTheNextFrameOfABusyFrameClock) {
  MainQueue queue(context_);
  int frames = 0;
  GSource* drawing = g_idle_source_new();
  g_source_set_priority(drawing, G_PRIORITY_HIGH_IDLE + 20);
  g_source_set_callback(
      drawing, [](gpointer count) {
        ++*static_cast<int*>(count);
        return gboolean{G_SOURCE_CONTINUE};
      },
      &frames, nullptr);
  g_source_attach(drawing, context_);
  run_loop(3);
  const int frames_before = frames;
  int ran_after_frames = -1;
  ASSERT_TRUE(queue.post([&] { ran_after_frames = frames - frames_before; }));
  run_loop(50);
  g_source_destroy(drawing);
  g_source_unref(drawing);
  EXPECT_EQ(ran_after_frames, 0);
}

// What the window must get to while the queue is flooded: input and timers
// (default priority), drawing (GTK's redraw priority), other idle work.
struct OtherSource {
  const char* what;
  int priority;
  std::size_t batches_before_it;  // at most
};

// Test names and listings show what the source stands for, not its bytes.
void PrintTo(const OtherSource& source, std::ostream* out) { *out << source.what; }

std::string source_name(const ::testing::TestParamInfo<OtherSource>& info) {
  std::string name = info.param.what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class MainQueueFloodTest : public MainQueueTest, public ::testing::WithParamInterface<OtherSource> {};

TEST_P(MainQueueFloodTest, OtherSourcesRunBetweenBoundedBatches) {
  MainQueue queue(context_);
  constexpr int kFlood = static_cast<int>(MainQueue::kBatchLimit) * 20;
  constexpr int kReadyAt = 10;
  std::vector<int> log;  // the queue's work by number; -1 for the other source
  struct Other {
    std::vector<int>* log;
  } other{&log};

  for (int i = 0; i < kFlood; ++i) {
    ASSERT_TRUE(queue.post([&, i] {
      log.push_back(i);
      if (i != kReadyAt) return;
      // The other source becomes ready in the middle of the flood.
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, GetParam().priority);
      g_source_set_callback(
          source, [](gpointer data) {
            static_cast<Other*>(data)->log->push_back(-1);
            return G_SOURCE_REMOVE;
          },
          &other, nullptr);
      g_source_attach(source, context_);
      g_source_unref(source);
    }));
  }
  run_loop();

  ASSERT_EQ(log.size(), std::size_t{kFlood + 1});
  std::size_t other_at = 0;
  while (log[other_at] != -1) ++other_at;
  EXPECT_LE(other_at, kReadyAt + 1 + GetParam().batches_before_it * MainQueue::kBatchLimit) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MainQueueFloodTest,
    ::testing::Values(OtherSource{"input and timers", G_PRIORITY_DEFAULT, 1},
                      OtherSource{"drawing", G_PRIORITY_HIGH_IDLE + 20, 1},
                      OtherSource{"idle work", G_PRIORITY_DEFAULT_IDLE, 2}),
    source_name);

}  // namespace
}  // namespace korvane::desktop
