#include "page_link/page_event_relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "vocabulary/memory_account.h"

namespace korvane::desktop {
namespace {

// One send of a run's events, as the tests write it.
struct Send {
  enum Kind { Event, Step, Progress, Reply } kind;
  const char* text;
};

// A relay on a main context of the test's own, with a page that takes
// every delivery at once.
class RelayedRun {
 public:
  RelayedRun() = default;
  ~RelayedRun() { g_main_context_unref(context_); }

  // Sends `send`; when `refused_nth` is set its allocation of that number
  // is refused. Answers whether the send went through.
  bool send(const Send& send, std::uint64_t refused_nth) {
    std::string text = send.text;
    MemoryAccount account(std::uint64_t{1} << 40);
    account.fail_charge(refused_nth);
    try {
      const ChargedScope scope(account);
      switch (send.kind) {
        case Send::Event: relay_.send("file-step", std::move(text)); break;
        case Send::Step: relay_.send_step("file-step", text.substr(0, 1), std::move(text)); break;
        case Send::Progress: relay_.send("batch-progress", std::move(text)); break;
        case Send::Reply: relay_.after_events([this, text] { seen_.push_back(text); }); break;
      }
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  // Turns the main loop until nothing is ready.
  void run_loop() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  void deliver() {
    while (auto delivery = relay_.take(1000)) {
      for (const PageEvent& event : delivery->events) seen_.push_back(event.payload);
      if (delivery->reply) delivery->reply();
    }
  }

  GMainContext* context_ = g_main_context_new();
  MainQueue queue_{context_};
  PageEventRelay relay_{queue_, [this] { deliver(); }};
  std::vector<std::string> seen_;
};

// Plays `run`: the send at `failing` with its `nth` allocation refused (0:
// none), the page keeping up (the loop turns after every send) or lagging
// (it turns at the end only). Answers what the page saw, or nothing when
// no send was refused.
std::optional<std::vector<std::string>> play(const std::vector<Send>& run, bool page_keeps_up,
                                             std::size_t failing = SIZE_MAX, std::uint64_t nth = 0) {
  RelayedRun relayed;
  bool refused = false;
  for (std::size_t i = 0; i < run.size(); ++i) {
    refused |= !relayed.send(run[i], i == failing ? nth : 0);
    if (page_keeps_up) relayed.run_loop();
  }
  relayed.run_loop();
  if (failing != SIZE_MAX && !refused) return std::nullopt;
  return relayed.seen();
}

// A send that runs out of memory has sent nothing, and every later event
// and the reply still reach the page, above all when the backlog was idle
// and the send was to wake the main thread.
TEST(PageEventRelay, ASendThatRunsOutOfMemoryStopsNothingAfterIt) {
  const std::vector<Send> run = {{Send::Event, "A<"}, {Send::Step, "A1"},  {Send::Progress, "P0"},
                                 {Send::Step, "A2"},  {Send::Event, "A>"}, {Send::Progress, "P1"},
                                 {Send::Reply, "R1"}, {Send::Event, "B<"}, {Send::Reply, "R2"}};
  for (const bool page_keeps_up : {true, false}) {
    for (std::size_t failing = 0; failing < run.size(); ++failing) {
      std::vector<Send> without = run;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(failing));
      const std::vector<std::string> never_sent = *play(without, page_keeps_up);
      const auto replies = std::count_if(without.begin(), without.end(), [](const Send& send) { return send.kind == Send::Reply; });
      ASSERT_EQ(std::count_if(never_sent.begin(), never_sent.end(), [](const std::string& text) { return text.starts_with("R"); }),
                replies);
      int refusals = 0;
      for (std::uint64_t nth = 1;; ++nth) {
        const auto seen = play(run, page_keeps_up, failing, nth);
        if (!seen) break;
        ++refusals;
        EXPECT_EQ(*seen, never_sent) << "send " << failing << ", allocation " << nth
                                     << (page_keeps_up ? "" : ", page lagging");
      }
      EXPECT_GT(refusals, 0) << "send " << failing << " made no allocation to refuse";
    }
  }
}

}  // namespace
}  // namespace korvane::desktop
