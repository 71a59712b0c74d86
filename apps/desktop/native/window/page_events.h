// Events and replies on their way into the page, over the web view.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <string_view>

#include "page_link/main_queue.h"
#include "page_link/page_event_relay.h"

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
  PageEvents(MainQueue& queue, WebKitWebView* view) : relay_(queue, [this] { deliver_next(); }), view_(view) {}

  // From any thread. Each delivery is one script, and the next one leaves
  // only when the page has run it; meanwhile events wait, and a waiting
  // step of a workbook is replaced by its next step (PageEventRelay).
  // False once the main queue is closed; when memory runs out, throws
  // std::bad_alloc having sent nothing.
  bool send(std::string_view event, std::string payload_json) { return relay_.send(event, std::move(payload_json)); }
  bool send_step(std::string_view event, std::string_view workbook, std::string payload_json) {
    return relay_.send_step(event, workbook, std::move(payload_json));
  }
  // Runs `reply` on the main thread once the page has run every event sent
  // before it.
  bool after_events(std::function<void()> reply) { return relay_.after_events(std::move(reply)); }

 private:
  // Main thread: hands the page the next delivery, if any.
  void deliver_next();
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer self);

  PageEventRelay relay_;
  WebKitWebView* view_;
  std::function<void()> reply_after_delivery_;  // main thread only
};

}  // namespace korvane::desktop
