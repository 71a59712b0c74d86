// The threads of the commands' background work (a run, a chooser that is
// waited for): each task gets a thread of its own, as a task may block for
// as long as a run lasts, and every thread is joined once its task ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::desktop {

class BackgroundTasks {
 public:
  BackgroundTasks() = default;
  // Waits for every task: a task must not outlive what it touches.
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Runs `task` on a new thread; from any thread. False when no thread can
  // be had: `task` is then destroyed unrun. A task's function object (its
  // call, its reply) is destroyed on its thread before the task counts as
  // ended.
  bool start(std::function<void()> task);

  // Waits until every task started so far has ended, or `timeout` has
  // passed, and joins the threads of the ended ones. True when no task is
  // left running.
  bool join_all_for(std::chrono::milliseconds timeout);

  // Tasks started and not yet joined.
  std::size_t unjoined();

 private:
  void run(std::function<void()> task);
  // Takes the threads whose tasks have ended, to be joined outside the lock.
  std::vector<std::thread> take_ended_locked();
  static void join(std::vector<std::thread>& threads);

  std::mutex lock_;
  std::condition_variable task_ended_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> ended_;
};

}  // namespace korvane::desktop
