// Work handed to the main thread, run there in the order it was queued:
// replies, events and anything else that must touch the window.
#pragma once

#include <glib.h>

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

namespace korvane::desktop {

// Work made ready to queue: everything queueing it needs is allocated when
// it is made, so that posting it cannot fail for want of memory. For a
// caller that must post once it has changed its own state, and could not
// undo that change if the post failed.
class ReadyWork {
 public:
  // Throws std::bad_alloc when there is no memory for it.
  explicit ReadyWork(std::function<void()> work);

 private:
  friend class MainQueue;
  std::list<std::function<void()>> node_;  // exactly the work, moved whole into the queue
};

class MainQueue {
 public:
  // How many posts one turn of the event loop runs at most.
  static constexpr std::size_t kBatchLimit = 64;
  // Above GTK's drawing (G_PRIORITY_HIGH_IDLE + 20), below input.
  static constexpr int kFirstBatchPriority = G_PRIORITY_HIGH_IDLE;
  // Behind drawing, with other idle work.
  static constexpr int kYieldingPriority = G_PRIORITY_DEFAULT_IDLE;

  // Runs its work in `context` (nullptr: the default main context), whose
  // loop runs on the main thread.
  explicit MainQueue(GMainContext* context = nullptr) : context_(context) {}
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Queues `work` behind everything queued before it, from any thread.
  // False once the queue is closed; `work` is then dropped unrun. When
  // there is no memory to queue it, throws std::bad_alloc and leaves the
  // queue as it was.
  //
  // The loop takes the queued work in batches of at most kBatchLimit. Input
  // and the web view's messages come before every batch; the first batch
  // comes before drawing, and later ones take turns with drawing and other
  // idle work, so a flood of posts cannot freeze the window, nor can a
  // busy frame clock hold the work back.
  bool post(std::function<void()> work);
  // The same for work made ready before; never fails for want of memory.
  bool post(ReadyWork work) noexcept;
  // Refuses later posts; work already queued is dropped unrun.
  void close();
  bool closed();

 private:
  static gboolean dispatch(gpointer self);
  // Runs one batch; false once nothing is left (the source is then gone).
  bool run_batch();

  GMainContext* context_;
  std::mutex lock_;
  // A list, so that work moves into the queue and out of it in batches
  // without allocating.
  std::list<std::function<void()>> queued_;
  GSource* source_ = nullptr;  // attached while work is queued
  bool closed_ = false;
};

}  // namespace korvane::desktop
