#include "page_link/page_event_relay.h"

#include <utility>

#include "run/progress_events.h"

namespace korvane::desktop {

ReadyWork PageEventRelay::ready_wake() {
  return ReadyWork([this] { deliver_(); });
}

// A wake that did not reach the main queue would leave the backlog busy
// with no one to take from it: the page would get no further event, nor
// its reply, until the window closed.
bool PageEventRelay::post_if(bool idle, ReadyWork wake) { return !idle || queue_.post(std::move(wake)); }

bool PageEventRelay::send(std::string_view event, std::string payload_json) {
  if (queue_.closed()) return false;
  ReadyWork wake = ready_wake();
  // How far the run has come is a state, not a record: while one waits,
  // only its latest form is worth the page's time.
  if (event == run::kBatchProgressEvent) {
    return post_if(backlog_.add_latest(std::string(event), std::move(payload_json)), std::move(wake));
  }
  return post_if(backlog_.add(std::string(event), std::move(payload_json)), std::move(wake));
}

bool PageEventRelay::send_step(std::string_view event, std::string_view workbook, std::string payload_json) {
  if (queue_.closed()) return false;
  ReadyWork wake = ready_wake();
  return post_if(backlog_.add_step(workbook, std::string(event), std::move(payload_json)), std::move(wake));
}

bool PageEventRelay::after_events(std::function<void()> reply) {
  if (queue_.closed()) return false;
  ReadyWork wake = ready_wake();
  return post_if(backlog_.add_reply(std::move(reply)), std::move(wake));
}

}  // namespace korvane::desktop
