#include "shell/main_queue.h"

#include <glib.h>

namespace korvane::desktop {

bool MainQueue::post(std::function<void()> work) {
  std::lock_guard hold(lock_);
  if (closed_) return false;
  queued_.push_back(std::move(work));
  // One idle source drains everything, so the order of posts is the order
  // of runs whatever thread posted.
  if (!scheduled_) {
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }
  return true;
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard hold(lock_);
    closed_ = true;
    dropped.swap(queued_);
  }
}

int MainQueue::drain(void* self) {
  static_cast<MainQueue*>(self)->run_queued();
  return G_SOURCE_REMOVE;
}

void MainQueue::run_queued() {
  while (true) {
    std::function<void()> work;
    {
      std::lock_guard hold(lock_);
      if (queued_.empty()) {
        scheduled_ = false;
        return;
      }
      work = std::move(queued_.front());
      queued_.pop_front();
    }
    work();
  }
}

}  // namespace korvane::desktop
