// Background work whose replies must leave in the order the calls came,
// such as consecutive listings of the queue: one piece at a time, on a task
// of the application's that lives while work is waiting.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace korvane::desktop {

class AppHandle;

class TaskLane : public std::enable_shared_from_this<TaskLane> {
 public:
  // Queues `work` behind the work handed in before it and, unless a task
  // of this lane is already at work, starts one with `app`. From any
  // thread; never waits for the work. When the task cannot be started,
  // `work` and everything waiting with it are destroyed unrun (a call's
  // reply then says that it ended without one), and the next work starts
  // afresh. Work must not throw.
  void run(AppHandle& app, std::function<void()> work);

 private:
  struct Turn;
  // On the lane's task: runs the waiting work until none is left.
  void drain();
  // The task of a turn was destroyed unrun: drops what waits for it.
  void abandon();

  std::mutex lock_;
  std::deque<std::function<void()>> waiting_;
  bool working_ = false;  // a task has been handed the waiting work
};

}  // namespace korvane::desktop
