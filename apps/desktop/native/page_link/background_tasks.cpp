#include "page_link/background_tasks.h"

#include <system_error>
#include <utility>

namespace korvane::desktop {

BackgroundTasks::~BackgroundTasks() {
  std::unique_lock hold(lock_);
  task_ended_.wait(hold, [this] { return ended_.size() == threads_.size(); });
  std::vector<std::thread> ended = take_ended_locked();
  hold.unlock();
  join(ended);
}

bool BackgroundTasks::start(std::function<void()> task) {
  std::vector<std::thread> ended;
  {
    std::lock_guard hold(lock_);
    // Joined here rather than by the ending thread, which cannot join itself.
    ended = take_ended_locked();
    try {
      // Under the lock: the new thread cannot report its end before it is
      // listed.
      std::thread thread([this, task = std::move(task)]() mutable { run(std::move(task)); });
      const std::thread::id id = thread.get_id();
      threads_.emplace(id, std::move(thread));
    } catch (const std::system_error&) {
      join(ended);
      return false;
    }
  }
  join(ended);
  return true;
}

void BackgroundTasks::run(std::function<void()> task) {
  task();
  task = nullptr;
  {
    std::lock_guard hold(lock_);
    ended_.push_back(std::this_thread::get_id());
  }
  task_ended_.notify_all();
}

bool BackgroundTasks::join_all_for(std::chrono::milliseconds timeout) {
  std::unique_lock hold(lock_);
  task_ended_.wait_for(hold, timeout, [this] { return ended_.size() == threads_.size(); });
  std::vector<std::thread> ended = take_ended_locked();
  const bool all_ended = threads_.empty();
  hold.unlock();
  join(ended);
  return all_ended;
}

std::size_t BackgroundTasks::unjoined() {
  std::lock_guard hold(lock_);
  return threads_.size();
}

std::vector<std::thread> BackgroundTasks::take_ended_locked() {
  std::vector<std::thread> ended;
  ended.reserve(ended_.size());
  for (const std::thread::id id : ended_) {
    auto found = threads_.find(id);
    ended.push_back(std::move(found->second));
    threads_.erase(found);
  }
  ended_.clear();
  return ended;
}

void BackgroundTasks::join(std::vector<std::thread>& threads) {
  // An ended task's thread has only its last instructions left to run.
  for (std::thread& thread : threads) thread.join();
}

}  // namespace korvane::desktop
