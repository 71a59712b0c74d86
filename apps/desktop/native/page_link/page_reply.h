// The reply sink of one page call: it settles the page's promise exactly
// once, from whichever thread replies first.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "commands/call.h"

namespace korvane::desktop {

class PageReply final : public ReplySink {
 public:
  // Hands the reply's envelope to the page; called exactly once in the
  // sink's life, on the thread that sends (or destroys) it.
  using Deliver = std::function<void(std::string envelope)>;

  explicit PageReply(Deliver deliver) : deliver_(std::move(deliver)) {}
  // A call that ends without its reply (its task could not start, say)
  // still settles the page's promise, with "the command ended without a
  // reply".
  ~PageReply() override;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // The first reply is delivered; later ones are dropped.
  void send(Reply reply) override;

  // What the page's bridge script reads: {"ok":true,"value":<reply JSON>}
  // or {"ok":false,"error":"<text as a JSON string>"}.
  static std::string envelope(const Reply& reply);

 private:
  Deliver deliver_;
  std::atomic<bool> sent_{false};
};

// The main thread's dispatch of one page call, as its reply sees it. The
// dispatch of an immediate command includes its work and its reply; a task
// that the call starts replies later, or on another thread.
class CallDispatch {
 public:
  // Made on the thread that dispatches the call, as the dispatch begins.
  CallDispatch() = default;
  CallDispatch(const CallDispatch&) = delete;
  CallDispatch& operator=(const CallDispatch&) = delete;

  // Called by the dispatching thread once the call has been routed.
  void end() { open_.store(false); }
  // From any thread: true when the caller is the dispatching thread and the
  // dispatch has not ended.
  bool within() const { return std::this_thread::get_id() == thread_ && open_.load(); }

 private:
  const std::thread::id thread_ = std::this_thread::get_id();
  std::atomic<bool> open_{true};
};

}  // namespace korvane::desktop
