/*
 * Tests PathChannel's one-message rules: the first send wins, an empty list is still an answer,
 * and a dropped sender yields nullopt. A moved-from sender does nothing, and receive blocks until
 * another thread sends or drops.
 */
#include "commands/path_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvane::desktop {
namespace {

TEST(PathChannel, TheSentListArrivesAndLaterSendsDoNothing) {
  auto [sender, channel] = PathChannel::open();
  sender.send({"/a/Book.xlsx", "/b"});
  // Ignored, because the first send already set closed.
  sender.send({"/late"});
  EXPECT_EQ(channel.receive(), (PathList{"/a/Book.xlsx", "/b"}));
}

TEST(PathChannel, AnEmptyListIsAnAnswerNotAClosedChannel) {
  auto [sender, channel] = PathChannel::open();
  sender.send({});
  std::optional<PathList> received = channel.receive();
  ASSERT_TRUE(received.has_value());
  EXPECT_TRUE(received->empty());
}

TEST(PathChannel, DroppingTheSenderUnsentClosesTheChannel) {
  auto [sender, channel] = PathChannel::open();
  { PathChannel::Sender dropped = std::move(sender); }
  EXPECT_EQ(channel.receive(), std::nullopt);
}

TEST(PathChannel, AMovedFromSenderNeitherSendsNorCloses) {
  auto [sender, channel] = PathChannel::open();
  PathChannel::Sender kept = std::move(sender);
  sender.send({"/from-the-moved-from"});  // NOLINT(bugprone-use-after-move): what the test is about
  { PathChannel::Sender gone = std::move(sender); }
  kept.send({"/kept"});
  EXPECT_EQ(channel.receive(), PathList{"/kept"});
}

// The receiver waits for the other thread, whichever way the sender ends.
TEST(PathChannel, ReceiveWaitsForASendOrADropOnAnotherThread) {
  for (const bool sends : {true, false}) {
    auto [sender, channel] = PathChannel::open();
    std::thread main_thread([sender = std::move(sender), sends]() mutable {
      // The delay makes it likely that receive is already waiting when the send or drop happens.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // When sends is false, the sender closes the channel only as the thread's lambda is
      // destroyed.
      if (sends) sender.send({"/chosen"});
    });
    std::optional<PathList> received = channel.receive();
    main_thread.join();
    EXPECT_EQ(received, sends ? std::optional<PathList>(PathList{"/chosen"}) : std::nullopt) << sends;
  }
}

}  // namespace
}  // namespace korvane::desktop
