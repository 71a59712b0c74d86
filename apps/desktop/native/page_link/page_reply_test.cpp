/*
 * Tests that a page call's reply reaches the page exactly once. Delivered records every envelope
 * handed over, under a lock, and can throw bad_alloc for its first deliveries. With it the tests
 * check that the first reply wins, that the destructor fills in a missing reply, how out-of-memory
 * fallbacks behave, and the envelope's JSON form.
 */
#include "page_link/page_reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "vocabulary/memory_account.h"

namespace korvane::desktop {
namespace {

// What reached the page, in order. The first `failing` deliveries run out
// of memory.
struct Delivered {
  std::mutex lock;
  std::vector<std::string> envelopes;
  // While this is positive, each delivery throws and counts it down, so 2 refuses both the reply's
  // own envelope and kOutOfMemoryEnvelope.
  int failing = 0;
  PageReply::Deliver deliver() {
    return [this](Envelope envelope) {
      // Held across the count and the push, since senders on several threads may deliver at once.
      std::lock_guard hold(lock);
      if (failing > 0) {
        --failing;
        throw std::bad_alloc();
      }
      envelopes.emplace_back(envelope.text());
    };
  }
};

TEST(CallDispatch, OnlyTheDispatchingThreadIsWithinItAndOnlyUntilItEnds) {
  CallDispatch dispatch;
  EXPECT_TRUE(dispatch.within());
  bool task_within = true;
  // Joining before reading task_within makes the other thread's write visible here.
  std::thread([&] { task_within = dispatch.within(); }).join();
  EXPECT_FALSE(task_within);
  dispatch.end();
  EXPECT_FALSE(dispatch.within());
}

TEST(PageReply, OnlyTheFirstReplyReachesThePageAndTheDestructorAddsNone) {
  Delivered page;
  {
    PageReply reply(page.deliver());
    reply.send(Reply::success("[1]"));
    reply.send(Reply::failure("late"));
    reply.send(Reply::success("[2]"));
  }
  EXPECT_EQ(page.envelopes, std::vector<std::string>{R"({"ok":true,"value":[1]})"});
}

TEST(PageReply, OneReplyWhenManyThreadsReplyAtOnce) {
  Delivered page;
  {
    auto reply = std::make_shared<PageReply>(page.deliver());
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([reply, i] { reply->send(Reply::success(std::to_string(i))); });
    }
    for (std::thread& sender : senders) sender.join();
  }
  // Exactly one of the eight envelopes arrives, and which thread wins is not fixed, so only its
  // shape is checked.
  ASSERT_EQ(page.envelopes.size(), 1u);
  EXPECT_TRUE(page.envelopes[0].starts_with(R"({"ok":true,"value":)"));
}

// A call dropped unanswered (its task never started) still settles the
// page's promise, once.
TEST(PageReply, ACallDroppedWithoutAReplyIsAnsweredByItsDestructor) {
  Delivered page;
  { PageReply reply(page.deliver()); }
  EXPECT_EQ(page.envelopes, std::vector<std::string>{R"({"ok":false,"error":"the command ended without a reply"})"});
}

// A reply whose envelope cannot be made or handed over still settles the
// page's promise once: with "out of memory" when that can be handed over,
// else with whatever is sent next.
TEST(PageReply, WhenMemoryRunsOutThePageStillGetsOneReply) {
  const std::string next = R"({"ok":true,"value":[2]})";
  struct Case {
    const char* what;
    bool envelope_refused;
    int failing_deliveries;
    bool sends_again;
    std::vector<std::string> envelopes;
  };
  const Case cases[] = {
      {"the envelope cannot be made", true, 0, false, {kOutOfMemoryEnvelope}},
      {"the envelope cannot be handed over", false, 1, false, {kOutOfMemoryEnvelope}},
      {"nor can out of memory, then the command replies again", false, 2, true, {next}},
      {"nor can out of memory, then the command ends", false, 2, false, {kNoReplyEnvelope}},
  };
  for (const Case& c : cases) {
    if (c.envelope_refused && !operator_new_is_charged) continue;  // AddressSanitizer's operator new refuses nothing
    Delivered page;
    page.failing = c.failing_deliveries;
    {
      PageReply reply(page.deliver());
      Reply first = Reply::success("[1]");
      // Refusing the first allocation makes building the reply's envelope fail inside send, and 0
      // turns refusal off again.
      fail_nth_allocation_of_process(c.envelope_refused ? 1 : 0);
      bool thrown = false;
      try {
        reply.send(std::move(first));
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
      fail_nth_allocation_of_process(0);
      // send throws only when both the reply's envelope and kOutOfMemoryEnvelope fail to be handed
      // over, that is with two or more failing deliveries; with one, the fallback goes through.
      EXPECT_EQ(thrown, c.failing_deliveries > 1) << c.what;
      // With the claim given back, this later reply becomes the call's one reply; without it the
      // destructor sends kNoReplyEnvelope.
      if (c.sends_again) reply.send(Reply::success("[2]"));
    }
    EXPECT_EQ(page.envelopes, c.envelopes) << c.what;
  }
}

TEST(PageReply, TheEnvelopeCarriesTheValueAsItIsAndTheErrorAsAJsonString) {
  struct Case {
    Reply reply;
    std::string envelope;
  };
  const Case cases[] = {
      {Reply::success("null"), R"({"ok":true,"value":null})"},
      {Reply::success(R"({"a":[1,"x"]})"), R"({"ok":true,"value":{"a":[1,"x"]}})"},
      {Reply::failure(""), R"({"ok":false,"error":""})"},
      {Reply::failure("say \"no\"\n"), R"({"ok":false,"error":"say \"no\"\n"})"},
      {Reply::failure(std::string("/etc\0/x", 7) + " is not a folder that is there"),
       R"({"ok":false,"error":"/etc\u0000/x is not a folder that is there"})"},
      {Reply::failure("Bad\xff"), "{\"ok\":false,\"error\":\"Bad\xef\xbf\xbd\"}"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageReply::envelope(c.reply), c.envelope) << c.reply.text;
}

// The envelopes made when the program is compiled are those the page's
// replies would have.
TEST(PageReply, TheFixedEnvelopesAreTheFailuresTheyStandFor) {
  // Keeps the compile-time texts equal to what envelope() builds for the same failures.
  EXPECT_EQ(kOutOfMemoryEnvelope, PageReply::envelope(Reply::failure("out of memory")));
  EXPECT_EQ(kNoReplyEnvelope, PageReply::envelope(Reply::failure("the command ended without a reply")));
}

}  // namespace
}  // namespace korvane::desktop
