// The reply sink of one page call: it settles the page's promise once at
// most, from whichever thread replies first, with "out of memory" when
// memory runs out for the reply's own envelope. It fails to settle it only
// when even that cannot be handed over, at its last try, as it is
// destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "commands/call.h"
#include "support/exception_text.h"

namespace korvane::desktop {

// The envelope of a failure whose text JSON writes as it is, made when the
// program is compiled, so that sending it needs no memory.
template <std::size_t N>
struct FixedFailureEnvelope {
  static constexpr std::string_view kHead = R"({"ok":false,"error":")";
  static constexpr std::string_view kTail = R"("})";

  constexpr explicit FixedFailureEnvelope(const char (&error)[N]) {
    std::size_t length = kHead.copy(text, kHead.size());
    for (std::size_t i = 0; i + 1 < N; ++i) text[length++] = error[i];
    kTail.copy(text + length, kTail.size());
  }
  char text[kHead.size() + N - 1 + kTail.size() + 1] = {};  // the end's NUL included
};

// The envelopes that need no memory: the failures "out of memory", for a
// reply whose own envelope cannot be made or handed over, and "the command
// ended without a reply".
inline constexpr FixedFailureEnvelope kOutOfMemoryFailure(kOutOfMemoryText);
inline constexpr const char* kOutOfMemoryEnvelope = kOutOfMemoryFailure.text;
inline constexpr FixedFailureEnvelope kNoReplyFailure("the command ended without a reply");
inline constexpr const char* kNoReplyEnvelope = kNoReplyFailure.text;

// A reply's envelope on its way to the page: text made for that reply, or
// one of the fixed texts above.
class Envelope {
 public:
  static Envelope made(std::string text) {
    Envelope envelope;
    envelope.made_ = std::move(text);
    return envelope;
  }
  // `text` lives as long as the program.
  static Envelope fixed(const char* text) {
    Envelope envelope;
    envelope.fixed_ = text;
    return envelope;
  }
  const char* c_str() const { return fixed_ ? fixed_ : made_.c_str(); }
  std::string_view text() const { return fixed_ ? std::string_view(fixed_) : std::string_view(made_); }

 private:
  Envelope() = default;
  std::string made_;
  const char* fixed_ = nullptr;
};

class PageReply final : public ReplySink {
 public:
  // Hands an envelope to the page, on the thread that sends (or destroys)
  // the reply. When memory runs out it throws std::bad_alloc having handed
  // over nothing, and may be called again.
  using Deliver = std::function<void(Envelope envelope)>;

  explicit PageReply(Deliver deliver) : deliver_(std::move(deliver)) {}
  // A call that ends without its reply (its task could not start, say)
  // still settles the page's promise, with kNoReplyEnvelope.
  ~PageReply() override;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // The first reply whose envelope is handed over is the call's one reply;
  // later ones are dropped. When memory runs out making or handing over its
  // envelope, the page is sent kOutOfMemoryEnvelope instead. Only when even
  // that cannot be handed over does this throw std::bad_alloc, having sent
  // nothing: a later send, or the destructor, sends the reply then.
  void send(Reply reply) override;

  // What the page's bridge script reads: {"ok":true,"value":<reply JSON>}
  // or {"ok":false,"error":"<text as a JSON string>"}.
  static std::string envelope(const Reply& reply);

 private:
  // Claims the call's one reply and hands `envelope` over; when that fails,
  // gives the claim back for a later reply to take, and rethrows.
  void deliver_first(Envelope envelope);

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
