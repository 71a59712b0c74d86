// Events and replies from any thread into the page's backlog, with the main
// thread woken to deliver them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "page_link/main_queue.h"
#include "page_link/page_event_backlog.h"

namespace korvane::desktop {

class PageEventRelay {
 public:
  // `deliver` runs on the main thread, posted to `queue` whenever something
  // is added to an idle backlog; it must call take() until that answers
  // nothing (at once or after the page has run what it took). `queue`
  // outlives the relay.
  PageEventRelay(MainQueue& queue, std::function<void()> deliver)
      : queue_(queue), deliver_(std::move(deliver)) {}
  PageEventRelay(const PageEventRelay&) = delete;
  PageEventRelay& operator=(const PageEventRelay&) = delete;

  // From any thread; false once the main queue is closed. "batch-progress"
  // events are sent as latest events, the rest in order (PageEventBacklog).
  // When memory runs out each throws std::bad_alloc and has sent nothing;
  // later events and replies still reach the page.
  bool send(std::string_view event, std::string payload_json);
  bool send_step(std::string_view event, std::string_view workbook, std::string payload_json);
  // `reply` runs once the page has run every event sent before it.
  bool after_events(std::function<void()> reply);

  // Main thread, from `deliver`: the next delivery, if any.
  std::optional<PageDelivery> take(std::size_t max_events) { return backlog_.take(max_events); }

 private:
  // Posts `deliver_` when the backlog was idle. Made ready before the
  // backlog is touched, so that it cannot fail once the backlog has handed
  // the caller the duty to wake the main thread.
  ReadyWork ready_wake();
  bool post_if(bool idle, ReadyWork wake);

  MainQueue& queue_;
  std::function<void()> deliver_;
  PageEventBacklog backlog_;
};

}  // namespace korvane::desktop
