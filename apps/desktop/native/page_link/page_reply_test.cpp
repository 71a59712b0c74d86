#include "page_link/page_reply.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::desktop {
namespace {

// What reached the page, in order.
struct Delivered {
  std::mutex lock;
  std::vector<std::string> envelopes;
  PageReply::Deliver deliver() {
    return [this](std::string envelope) {
      std::lock_guard hold(lock);
      envelopes.push_back(std::move(envelope));
    };
  }
};

TEST(CallDispatch, OnlyTheDispatchingThreadIsWithinItAndOnlyUntilItEnds) {
  CallDispatch dispatch;
  EXPECT_TRUE(dispatch.within());
  bool task_within = true;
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

}  // namespace
}  // namespace korvane::desktop
