/*
 * Checks that when a lane's task is destroyed before it runs, the lane drops every piece of work
 * queued for it unrun, and that the next run starts a new task.
 */
#include "commands/task_lane.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_app.h"

namespace korvane::desktop {
namespace {

// What the work ran, from the lane's task.
struct Log {
  std::mutex lock;
  std::vector<std::string> ran;
  void add(std::string what) {
    std::lock_guard hold(lock);
    ran.push_back(std::move(what));
  }
};

TEST(TaskLane, AShellThatCannotStartTheTaskDropsTheWaitingWorkAndTheLaneStartsAfresh) {
  auto lane = std::make_shared<TaskLane>();
  testing::FakeApp app;
  app.hold_tasks = true;
  Log log;
  auto held_by_work = std::make_shared<int>(0);
  lane->run(app, [&log, held_by_work] { log.add("first"); });
  lane->run(app, [&log, held_by_work] { log.add("second"); });
  // The local pointer plus one copy held by each of the two queued pieces of work.
  EXPECT_EQ(held_by_work.use_count(), 3);
  app.drop_held_tasks();
  EXPECT_EQ(held_by_work.use_count(), 1) << "the waiting work is destroyed unrun";

  // Abandoning the lane reset working_, so this run queues its work and starts a new task.
  lane->run(app, [&log] { log.add("third"); });
  EXPECT_EQ(app.start_held_tasks(), 1u);
  app.join();
  EXPECT_EQ(log.ran, std::vector<std::string>{"third"});
}

}  // namespace
}  // namespace korvane::desktop
