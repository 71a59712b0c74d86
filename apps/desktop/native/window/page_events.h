// Events and replies on their way into the page, over the web view.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <string_view>

#include "page_link/main_queue.h"
#include "page_link/page_event_backlog.h"

namespace korvane::desktop {

class PageEvents {
 public:
  // Events per delivery at most: the page runs one delivery as one script,
  // and timers and input wait while it does. Each delivery also costs a
  // round trip that on a busy machine takes longer than the events in it:
  // the final events of 10,000 stopped workbooks took 6 s to reach the page on
  // two cores at 256 a delivery, 1 s at 2,048; at 4,096 the page's timer
  // came late.
  static constexpr std::size_t kEventsPerDelivery = 2048;

  // Made on the main thread; `queue` and `view` outlive it.
  PageEvents(MainQueue& queue, WebKitWebView* view) : queue_(queue), view_(view) {}

  // From any thread. Each delivery is one script, and the next one leaves
  // only when the page has run it; meanwhile events wait, and a waiting
  // step of a workbook is replaced by its next step (PageEventBacklog).
  // False once the main queue is closed.
  bool send(std::string_view event, std::string payload_json);
  bool send_step(std::string_view event, std::string_view workbook, std::string payload_json);
  // Runs `reply` on the main thread once the page has run every event sent
  // before it.
  bool after_events(std::function<void()> reply);

 private:
  bool wake_if(bool idle);
  // Main thread: hands the page the next delivery, if any.
  void deliver_next();
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer self);

  MainQueue& queue_;
  WebKitWebView* view_;
  PageEventBacklog backlog_;
  std::function<void()> reply_after_delivery_;  // main thread only
};

}  // namespace korvane::desktop
