#include "page_link/main_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace korvane::desktop {

ReadyWork::ReadyWork(std::function<void()> work) { node_.push_back(std::move(work)); }

MainQueue::~MainQueue() {
  std::lock_guard hold(lock_);
  if (source_) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
}

bool MainQueue::post(std::function<void()> work) { return post(ReadyWork(std::move(work))); }

bool MainQueue::post(ReadyWork work) noexcept {
  std::lock_guard hold(lock_);
  if (closed_) return false;
  queued_.splice(queued_.end(), work.node_);
  // One source takes the queue in order, so the order of posts is the
  // order of runs whatever thread posted. Input and the web view's own
  // messages always come first. Work that arrives runs before the next
  // frame is drawn: on a slow machine GTK's frame clock can take the whole
  // loop, and the page would get no event for seconds.
  if (!source_) {
    source_ = g_idle_source_new();
    g_source_set_priority(source_, kFirstBatchPriority);
    g_source_set_callback(source_, &MainQueue::dispatch, this, nullptr);
    g_source_attach(source_, context_);
  }
  return true;
}

void MainQueue::close() {
  std::list<std::function<void()>> dropped;
  std::lock_guard hold(lock_);
  closed_ = true;
  dropped.swap(queued_);
}

bool MainQueue::closed() {
  std::lock_guard hold(lock_);
  return closed_;
}

gboolean MainQueue::dispatch(gpointer self) {
  return static_cast<MainQueue*>(self)->run_batch() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool MainQueue::run_batch() {
  std::list<std::function<void()>> batch;
  {
    std::lock_guard hold(lock_);
    const std::size_t count = std::min(queued_.size(), kBatchLimit);
    batch.splice(batch.end(), queued_, queued_.begin(), std::next(queued_.begin(), static_cast<std::ptrdiff_t>(count)));
  }
  // Run outside the lock: work may post more work.
  for (std::function<void()>& work : batch) work();

  std::lock_guard hold(lock_);
  if (!queued_.empty()) {
    // A flood takes turns with drawing and other idle work: every other
    // batch waits behind them.
    const bool first = g_source_get_priority(source_) == kFirstBatchPriority;
    g_source_set_priority(source_, first ? kYieldingPriority : kFirstBatchPriority);
    return true;
  }
  // The loop drops its own reference when the callback says so.
  g_source_unref(source_);
  source_ = nullptr;
  return false;
}

}  // namespace korvane::desktop
