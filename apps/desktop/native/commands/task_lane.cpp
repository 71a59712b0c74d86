#include "commands/task_lane.h"

#include <utility>

#include "commands/call.h"

namespace korvane::desktop {

// The lane's claim on one task: when the task is destroyed without having
// drained the lane, the lane must not go on waiting for it.
struct TaskLane::Turn {
  explicit Turn(std::shared_ptr<TaskLane> of) : lane(std::move(of)) {}
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn() {
    if (!drained) lane->abandon();
  }
  std::shared_ptr<TaskLane> lane;
  bool drained = false;
};

void TaskLane::run(AppHandle& app, std::function<void()> work) {
  {
    std::lock_guard hold(lock_);
    waiting_.push_back(std::move(work));
    if (working_) return;
    working_ = true;
  }
  auto turn = std::make_shared<Turn>(shared_from_this());
  app.start_task([turn] {
    turn->lane->drain();
    turn->drained = true;
  });
}

void TaskLane::drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard hold(lock_);
      if (waiting_.empty()) {
        working_ = false;
        return;
      }
      work = std::move(waiting_.front());
      waiting_.pop_front();
    }
    work();
  }
}

void TaskLane::abandon() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard hold(lock_);
    dropped.swap(waiting_);
    working_ = false;
  }
  // Destroyed outside the lock: a call's reply may be sent from there.
}

}  // namespace korvane::desktop
