#include "page_link/page_event_backlog.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <random>
#include <sstream>

#include "vocabulary/memory_account.h"

namespace korvane::desktop {
namespace {

// Sequences written as words: "A<" workbook A starts, "A3" a step of A,
// "A>" its final event, "P1" a batch-progress (sent as a latest event), "R" a reply, "|" the page
// takes a delivery. Deliveries are written the same way, joined by " | ".
std::string render(const PageDelivery& delivery, std::vector<std::string>& replies_run) {
  std::string text;
  for (const PageEvent& event : delivery.events) text += (text.empty() ? "" : " ") + event.payload;
  if (delivery.reply) {
    delivery.reply();
    text += text.empty() ? replies_run.back() : " " + replies_run.back();
  }
  return text;
}

struct Played {
  std::string delivered;  // the deliveries, as sequences are written
  std::string woken;      // per word: "w" an add that woke the caller, "t" a take that gave something, "-" neither
  int refused = 0;        // words that threw for want of memory
};

// Plays `sequence`; the word at `failing` runs with its `nth` allocation
// refused, and when it throws the play goes on as if it had not been sent.
Played play_refusing(const std::string& sequence, std::size_t limit, std::size_t failing, std::uint64_t nth) {
  PageEventBacklog backlog;
  std::vector<std::string> replies_run;
  std::vector<std::string> deliveries;
  Played played;
  auto take = [&] {
    auto delivery = backlog.take(limit);
    if (delivery) deliveries.push_back(render(*delivery, replies_run));
    return delivery.has_value();
  };
  // Only the backlog's own work runs with the refusing account current.
  auto apply = [&](const std::string& word, std::optional<PageDelivery>& taken) {
    if (word == "|") return (taken = backlog.take(limit)).has_value();
    if (word == "R") return backlog.add_reply([&replies_run] { replies_run.push_back("R"); });
    if (word[0] == 'P') return backlog.add_latest("batch-progress", word);
    if (word[1] == '<' || word[1] == '>') return backlog.add("file-step", word);
    return backlog.add_step(word.substr(0, 1), "file-step", word);
  };
  std::istringstream words(sequence);
  std::size_t at = 0;
  for (std::string word; words >> word; ++at) {
    std::optional<PageDelivery> taken;
    bool woke = false;
    if (at == failing) {
      MemoryAccount account(std::uint64_t{1} << 40);
      account.fail_charge(nth);
      try {
        const ChargedScope refusing(account);
        woke = apply(word, taken);
      } catch (const std::bad_alloc&) {
        ++played.refused;
        continue;
      }
    } else {
      woke = apply(word, taken);
    }
    if (taken) deliveries.push_back(render(*taken, replies_run));
    played.woken += woke ? (word == "|" ? "t" : "w") : "-";
  }
  while (take()) {
  }
  for (const std::string& delivery : deliveries) played.delivered += (played.delivered.empty() ? "" : " | ") + delivery;
  return played;
}

std::string play(const std::string& sequence, std::size_t limit) {
  return play_refusing(sequence, limit, std::string::npos, 0).delivered;
}

struct Sequence {
  const char* what;
  const char* sent;
  const char* delivered;
  std::size_t limit = 1000;
};

TEST(PageEventBacklog, MergesWaitingStepsAndProgressAndKeepsEverythingElseInOrder) {
  const Sequence cases[] = {
      {"a waiting step gives way to the workbook's next step", "A< A1 A2 A3", "A< A3"},
      {"workbooks interleave, each in its own order", "A< B< A1 B1 A2 A> P1 B2 B> P2", "A< B< A2 B2 A> B> P2"},
      {"a step with the page is not replaced", "A< A1 | A2 A3", "A< A1 | A3"},
      {"the step before a final event stays before it", "A< A1 A> P1", "A< A1 A> P1"},
      {"start and final events are never merged; a waiting progress gives way to the next, after them",
       "A< A> P1 B< B> P2 P3", "A< A> B< B> P3"},
      {"a progress with the page is not replaced", "P1 | P2 P3", "P1 | P3"},
      {"a progress after a reply never lands before it", "A> P1 R B> P2", "A> P1 R | B> P2"},
      {"a workbook ended before it started has only its final event", "A> P1 B< B1 B> P2", "A> B< B1 B> P2"},
      {"a reply ends its delivery after the events before it", "A< A1 R A2 B<", "A< A1 R | A2 B<"},
      {"a step after a reply never lands before it", "A< A1 R A2 A3", "A< A1 R | A3"},
      {"a reply with nothing before it", "R A<", "R | A<"},
      {"deliveries are bounded", "A< B< A1 B1 A> P1 B2", "A< B< | A1 B2 | A> P1", 2},
      {"the run's reply comes after its last events", "A< A1 | A2 A> P1 R", "A< A1 | A2 A> P1 R"},
  };
  for (const Sequence& sequence : cases) {
    EXPECT_EQ(play(sequence.sent, sequence.limit), sequence.delivered) << sequence.what << ": " << sequence.sent;
  }
}

TEST(PageEventBacklog, TheCallerIsWokenOnlyWhenTheBacklogWasIdle) {
  PageEventBacklog backlog;
  EXPECT_FALSE(backlog.take(10)) << "nothing waits";
  EXPECT_TRUE(backlog.add("file-step", "A<"));
  EXPECT_FALSE(backlog.add_step("A", "file-step", "A1"));
  EXPECT_FALSE(backlog.add_reply([] {}));
  ASSERT_TRUE(backlog.take(10));
  // While a delivery is with the page the backlog stays awake.
  EXPECT_FALSE(backlog.add("batch-progress", "P1"));
  ASSERT_TRUE(backlog.take(10));
  EXPECT_FALSE(backlog.take(10));
  EXPECT_TRUE(backlog.add_step("A", "file-step", "A2"));
}

// When memory runs out in the middle of an add or a take, the backlog is
// left as it was: what follows plays as if that word had never come, with
// nothing lost, no event in another's place and the caller woken as before.
TEST(PageEventBacklog, AnAllocationThatFailsLeavesTheBacklogAsItWas) {
  struct Refused {
    const char* what;
    const char* sent;
    std::size_t failing;  // the word whose allocations are refused in turn
  };
  const Refused cases[] = {
      {"a workbook's first step, which must leave no slot behind for the workbook's next step",
       "A< B< A1 B1 A2 C<", 2},
      {"a workbook's first step into an idle backlog", "A< | | A1 A2", 3},
      {"a progress that would replace a waiting one", "P1 A< P2 B< C< P3", 2},
      {"the first progress", "A< B< P1 C< P2", 2},
      {"an event", "A< B< C> D<", 2},
      {"a reply", "A< A1 R B< A2", 2},
      {"a take, which must lose nothing it had taken", "A< B< A1 P1 B1 | C<", 5},
  };
  for (const Refused& c : cases) {
    const std::string sent = c.sent;
    std::istringstream words(sent);
    std::string without;
    std::size_t at = 0;
    for (std::string word; words >> word; ++at) {
      if (at != c.failing) without += (without.empty() ? "" : " ") + word;
    }
    const Played intact = play_refusing(sent, 1000, std::string::npos, 0);
    const Played never_sent = play_refusing(without, 1000, std::string::npos, 0);
    int refusals = 0;
    for (std::uint64_t nth = 1;; ++nth) {
      const Played played = play_refusing(sent, 1000, c.failing, nth);
      if (played.refused == 0) {
        EXPECT_EQ(played.delivered, intact.delivered) << c.what;
        break;
      }
      ++refusals;
      EXPECT_EQ(played.delivered, never_sent.delivered) << c.what << ", allocation " << nth;
      EXPECT_EQ(played.woken, never_sent.woken) << c.what << ", allocation " << nth;
    }
    EXPECT_GT(refusals, 0) << c.what << ": nothing to refuse (allocations are not charged in this build)";
  }
}

// Many workbooks run at once, the page takes deliveries of any size at any
// moment: every start and final event arrives once, each workbook's events
// in their order, the progress rising and never ahead of the final events
// before it, the last progress among them, and the reply last.
TEST(PageEventBacklog, UnderAnyLagEveryWorkbookKeepsItsOrderAndItsFinalEvent) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 20; ++round) {
    PageEventBacklog backlog;
    struct Workbook {
      int next_step = 0;
      int steps = 0;
      bool started = false, ended = false;
    };
    std::map<std::string, Workbook> running;
    for (int w = 0; w < 40; ++w) running[std::to_string(w)].steps = static_cast<int>(random() % 12);
    std::vector<PageEvent> delivered;
    bool replied = false;
    auto take = [&] {
      if (auto delivery = backlog.take(1 + random() % 30)) {
        EXPECT_FALSE(replied);
        delivered.insert(delivered.end(), delivery->events.begin(), delivery->events.end());
        if (delivery->reply) delivery->reply();
      }
    };
    int done = 0;
    while (!running.empty()) {
      auto at = running.begin();
      std::advance(at, static_cast<long>(random() % running.size()));
      auto& [name, workbook] = *at;
      if (!workbook.started) {
        backlog.add("file-step", name + " <");
        workbook.started = true;
      } else if (workbook.next_step < workbook.steps) {
        backlog.add_step(name, "file-step", name + " " + std::to_string(++workbook.next_step));
      } else {
        backlog.add("file-step", name + " >");
        backlog.add_latest("batch-progress", std::to_string(++done));
        running.erase(at);
      }
      if (random() % 4 == 0) take();
    }
    backlog.add_reply([&] { replied = true; });
    while (!replied) take();
    EXPECT_FALSE(backlog.take(1));

    std::map<std::string, std::vector<std::string>> per_workbook;
    int finals = 0;
    std::string last_progress;
    for (const PageEvent& event : delivered) {
      if (event.name == "batch-progress") {
        EXPECT_EQ(event.payload, std::to_string(finals));
        last_progress = event.payload;
        continue;
      }
      if (event.payload.ends_with(">")) ++finals;
      std::istringstream words(event.payload);
      std::string name, what;
      words >> name >> what;
      per_workbook[name].push_back(what);
    }
    EXPECT_EQ(last_progress, "40");
    ASSERT_EQ(per_workbook.size(), 40u);
    for (const auto& [name, events] : per_workbook) {
      ASSERT_GE(events.size(), 2u) << name;
      EXPECT_EQ(events.front(), "<") << name;
      EXPECT_EQ(events.back(), ">") << name;
      for (std::size_t i = 2; i + 1 < events.size(); ++i) {
        EXPECT_LT(std::stoi(events[i - 1]), std::stoi(events[i])) << name;
      }
    }
  }
}

}  // namespace
}  // namespace korvane::desktop
