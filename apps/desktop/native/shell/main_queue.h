// Work handed to the main thread, run there in the order it was queued:
// replies, events and anything else that must touch the window.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace korvane::desktop {

class MainQueue {
 public:
  // Queues `work` behind everything queued before it, from any thread.
  // False once the queue is closed; `work` is then dropped unrun.
  bool post(std::function<void()> work);
  // Refuses later posts; work already queued is dropped unrun.
  void close();

 private:
  static int drain(void* self);
  void run_queued();

  std::mutex lock_;
  std::deque<std::function<void()>> queued_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace korvane::desktop
