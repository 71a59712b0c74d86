#include "page_link/call_reception.h"

#include <exception>
#include <new>
#include <optional>
#include <string>

#include "page_link/page_calls.h"
#include "page_link/page_reply.h"
#include "support/exception_text.h"

namespace korvane::desktop {
namespace {

// - A reply that the main thread sends while it dispatches the call is
//   returned at once. It tells nothing that the events still on their way
//   would change, and a `stop` must not wait while a run's flood of events
//   reaches the page.
// - A reply sent later, by a task, reaches the page once the page has run
//   every event sent before it: a run's reply comes after the run's events.
// Nothing is settled when the main queue is closed: the process is ending.
PageReply::Deliver deliver_to(PageReplyRoute& route, const PagePromise& promise,
                              std::shared_ptr<const CallDispatch> dispatch) {
  return [&route, promise, dispatch = std::move(dispatch)](Envelope envelope) {
    if (dispatch->within()) return route.settle(promise, envelope.c_str());
    route.after_events(
        [&route, promise, envelope = std::move(envelope)] { route.settle(promise, envelope.c_str()); });
  };
}

void read_and_route(std::string_view text, const std::shared_ptr<PageReply>& reply,
                    const std::shared_ptr<AppHandle>& app, const std::shared_ptr<SharedState>& state) {
  Call call;
  if (std::optional<std::string> refused = read_call_message(text, call)) {
    reply->send(Reply::failure(std::move(*refused)));
    return;
  }
  call.reply = reply;
  call.app = app;
  call.state = state;
  route_page_call(std::move(call));
}

}  // namespace

void receive_page_call(std::string_view text, const PagePromise& promise, PageReplyRoute& route,
                       const std::shared_ptr<AppHandle>& app, const std::shared_ptr<SharedState>& state) noexcept {
  std::shared_ptr<CallDispatch> dispatch;
  std::shared_ptr<PageReply> reply;
  try {
    dispatch = std::make_shared<CallDispatch>();
    reply = std::make_shared<PageReply>(deliver_to(route, promise, dispatch));
  } catch (const std::bad_alloc&) {
    return route.settle(promise, kOutOfMemoryEnvelope);
  }
  try {
    read_and_route(text, reply, app, state);
  } catch (const std::exception&) {  // memory ran out: the first reply sent is still the only one
    try {
      reply->send(Reply::failure(kOutOfMemoryText));
    } catch (const std::exception&) {  // the reply's destructor tries once more
    }
  }
  dispatch->end();
}

}  // namespace korvane::desktop
