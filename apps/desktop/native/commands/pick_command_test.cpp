/*
 * Tests pick through invoke_handler with a fake app. The chosen paths come back as a JSON array in
 * order, and a cancel or a call off the main thread gives []. A window that is closing or a
 * chooser that never answers fails with its own text.
 */
#include "commands/pick_command.h"

#include <gtest/gtest.h>

#include "commands/invoke_handler.h"
#include "testing/fake_app.h"

namespace korvane::desktop {
namespace {

using testing::TestCall;

Reply pick(TestCall& test) {
  EXPECT_TRUE(invoke_handler(test.call));  // returns before the chooser answers
  test.app->join();
  auto replies = test.reply->wait();
  EXPECT_EQ(replies.size(), 1u);
  return replies.empty() ? Reply{} : replies.front();
}

TEST(Pick, RepliesTheChosenPathsInTheChoosersOrder) {
  TestCall test("pick", R"({"ignored":true})");
  // A UTF-8 name and a quote: the expected reply keeps the name's bytes and escapes only the
  // quote.
  test.app->chosen = std::vector<std::string>{"/w/b.xlsx", "/w/a folder", "/w/\xc3\xa9t\xc3\xa9.xlsm", "/w/q\"uote.xlsx"};
  EXPECT_EQ(pick(test), Reply::success(R"(["/w/b.xlsx","/w/a folder","/w/été.xlsm","/w/q\"uote.xlsx"])"));
  EXPECT_EQ(test.app->choosers_shown, 1);
}

TEST(Pick, CancelledOrOffTheMainThreadIsAnEmptyList) {
  TestCall cancelled("pick");
  cancelled.app->chosen = std::vector<std::string>{};
  EXPECT_EQ(pick(cancelled), Reply::success("[]"));

  TestCall off_main("pick");
  // Off the main thread, the queued closure sends an empty list without showing a chooser, so
  // choosers_shown stays 0.
  off_main.app->main_thread = false;
  off_main.app->chosen = std::vector<std::string>{"/w/a.xlsx"};
  EXPECT_EQ(pick(off_main), Reply::success("[]"));
  EXPECT_EQ(off_main.app->choosers_shown, 0);
}

TEST(Pick, FailsWhenTheChooserCannotBeQueuedOrNeverAnswers) {
  TestCall closing("pick");
  // With the loop stopped, the test expects queueing to the main thread to fail.
  closing.app->loop_running = false;
  EXPECT_EQ(pick(closing), Reply::failure("the chooser cannot be shown: the window is closing"));

  TestCall dropped("pick");  // the chooser drops its answer
  EXPECT_EQ(pick(dropped), Reply::failure("receiving on a closed channel"));
}

}  // namespace
}  // namespace korvane::desktop
