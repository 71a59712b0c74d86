#include "page_link/call_reception.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "page_link/main_queue.h"
#include "page_link/page_event_relay.h"
#include "page_link/page_reply.h"
#include "support/exception_text.h"
#include "testing/fake_app.h"
#include "testing/scratch_dir.h"
#include "vocabulary/error.h"
#include "vocabulary/memory_account.h"

namespace korvane::desktop {
namespace {

// The page, on a main context of the test's own that the test thread
// turns: replies reach it through the same relay as the window's.
// Recording an envelope takes no memory, as settling may come while an
// allocation is to be refused.
class TestPage final : public PageReplyRoute {
 public:
  TestPage() {
    for (std::string& envelope : envelopes_) envelope.reserve(4096);
  }
  ~TestPage() override { g_main_context_unref(context_); }

  void settle(const PagePromise&, const char* envelope) noexcept override {
    if (settled_ < envelopes_.size()) envelopes_[settled_].assign(envelope);
    ++settled_;
  }
  bool after_events(std::function<void()> work) override { return relay_.after_events(std::move(work)); }

  // Turns the loop until nothing is ready.
  void run_loop() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }
  std::size_t settled() const { return settled_; }
  const std::string& first_envelope() const { return envelopes_[0]; }

 private:
  void deliver() {
    while (auto delivery = relay_.take(1000)) {
      if (delivery->reply) delivery->reply();
    }
  }

  GMainContext* context_ = g_main_context_new();
  MainQueue queue_{context_};
  PageEventRelay relay_{queue_, [this] { deliver(); }};
  std::array<std::string, 4> envelopes_;
  std::size_t settled_ = 0;
};

// Each allocation of the process refused in turn, from the call's message
// to its reply's way to the main thread: every call settles its promise
// exactly once, with its own reply or one that says memory ran out (never
// "the command ended without a reply"), and leaves no run in progress. The
// run replies from its task, after the call's dispatch; the others while it
// is dispatched.
TEST(CallReception, EveryCallIsAnsweredOnceWhicheverAllocationIsRefused) {
  if (!operator_new_is_charged) GTEST_SKIP() << "AddressSanitizer's own operator new refuses nothing on purpose";
  korvane::testing::ScratchDir dir;
  struct Case {
    const char* what;
    std::string message;
  };
  const Case cases[] = {
      {"a run of an empty queue", R"({"command":"run_batch","args":{"paths":[],"output":")" + (dir / "out").string() +
                                      R"(","transforms":["all"],"minSavingPercent":2}})"},
      {"a stop", R"({"command":"stop","args":{}})"},
      {"an unknown command", R"({"command":"shrink","args":{}})"},
      {"a message that does not parse", R"({"command":)"},
  };
  for (const Case& c : cases) {
    int told_out_of_memory = 0;
    std::string own_reply;
    for (std::uint64_t nth = 0;; ++nth) {
      TestPage page;
      auto app = std::make_shared<testing::FakeApp>();
      auto state = std::make_shared<SharedState>();
      state->run_workers = 1;
      const std::uint64_t refused_before = allocations_refused_on_purpose();
      fail_nth_allocation_of_process(nth);
      receive_page_call(c.message, PagePromise{}, page, app, state);
      app->join();
      fail_nth_allocation_of_process(0);
      page.run_loop();
      if (nth > 0 && allocations_refused_on_purpose() == refused_before) break;  // the call made fewer allocations
      ASSERT_EQ(page.settled(), 1u) << c.what << ", refusing allocation " << nth;
      EXPECT_FALSE(state->busy.in_progress()) << c.what << ", refusing allocation " << nth;
      const std::string& envelope = page.first_envelope();
      if (nth == 0) own_reply = envelope;
      // "out of memory", alone or after what failed, or the engine's own
      // text for a refusal of memory.
      const bool says_memory_ran_out =
          envelope.starts_with(R"({"ok":false,"error":")") &&
          (envelope.ends_with(std::string(kOutOfMemoryText) + R"("})") ||
           envelope == PageReply::envelope(Reply::failure(Error::resource_limit("memory").display())));
      EXPECT_TRUE(envelope == own_reply || says_memory_ran_out)
          << c.what << ", refusing allocation " << nth << ": " << envelope;
      if (envelope == kOutOfMemoryEnvelope) ++told_out_of_memory;
    }
    EXPECT_GT(told_out_of_memory, 0) << c.what << ": no refusal reached the reply";
  }
}

}  // namespace
}  // namespace korvane::desktop
