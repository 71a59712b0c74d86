// A call of the page as the window receives it: read, routed, and answered
// once (page_reply.h), also when memory runs out while it is dispatched.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "commands/call.h"

namespace korvane::desktop {

// The page's promise of one call, as the window holds it (its handles are
// the window's own).
struct PagePromise {
  void* reply = nullptr;
  void* context = nullptr;
};

// How replies reach the page, the same for every call; made by the window.
class PageReplyRoute {
 public:
  virtual ~PageReplyRoute() = default;
  // Main thread, once per promise: settles `promise` with `envelope` and
  // lets it go.
  virtual void settle(const PagePromise& promise, const char* envelope) noexcept = 0;
  // From any thread: runs `work` on the main thread once the page has run
  // every event sent before it. False once the main queue is closed; when
  // memory runs out, throws std::bad_alloc having queued nothing.
  virtual bool after_events(std::function<void()> work) = 0;
};

// Main thread: reads the call message `text`, routes the call
// (page_calls.h) and sees that `promise` is settled exactly once with the
// call's reply. A reply sent while the call is dispatched here (an
// immediate command's, or a refusal) settles it at once; one sent later,
// by a task, once the page has run every event sent before it. Never
// throws: when memory runs out the page is told "out of memory", unless
// the call's own reply went first.
void receive_page_call(std::string_view text, const PagePromise& promise, PageReplyRoute& route,
                       const std::shared_ptr<AppHandle>& app, const std::shared_ptr<SharedState>& state) noexcept;

}  // namespace korvane::desktop
