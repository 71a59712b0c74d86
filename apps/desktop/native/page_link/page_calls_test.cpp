/*
 * Tests the routing and reading of page calls. Routing must give every call exactly one reply, and
 * each refusal names the command. The folder chooser replies with the folder as JSON text, or with
 * null. Reading a message either fills the call or returns the page's error and leaves the call
 * untouched.
 */
#include "page_link/page_calls.h"

#include <gtest/gtest.h>

#include "testing/fake_app.h"

namespace korvane::desktop {
namespace {

using testing::TestCall;

// The call is routed as a copy, so test.call.command stays readable for the failure message.
// join() waits for the fake app's work, so replies sent later by its tasks are counted. When no
// reply came, a default Reply is returned so the comparison fails instead of reading past the end.
Reply route(TestCall& test) {
  route_page_call(test.call);
  test.app->join();
  auto replies = test.reply->replies();
  EXPECT_EQ(replies.size(), 1u) << test.call.command;
  return replies.empty() ? Reply{} : replies.front();
}

TEST(PageCalls, EveryCallGetsOneReplyAndRefusalsNameTheCommand) {
  struct Case {
    const char* command;
    const char* args;
    Reply reply;
  };
  // Names match exactly: "Stop" is not "stop". The empty name leaves two spaces in its refusal.
  const Case cases[] = {
      {"stop", "{}", Reply::success("null")},
      {"Stop", "{}", Reply::failure("command Stop not found")},
      {"", "{}", Reply::failure("command  not found")},
      {"dialog:message", R"({"message":"hi"})", Reply::failure("shell command dialog:message is not allowed for this page")},
      {"window:close", "{}", Reply::failure("shell command window:close is not allowed for this page")},
      {"dialog:save", "{}", Reply::failure("shell command dialog:save is not allowed for this page")},
      {"dialog:open", "{}", Reply::failure("dialog:open chooses folders only: pass {\"directory\":true}")},
  };
  for (const Case& c : cases) {
    TestCall test(c.command, c.args);
    EXPECT_EQ(route(test), c.reply) << c.command;
  }
}

TEST(PageCalls, TheFolderChooserRepliesTheFolderOrNull) {
  TestCall chosen("dialog:open", R"({"directory":true})");
  // The quotes come back escaped, because the reply carries the folder as compact JSON text.
  chosen.app->chosen_folder = "/home/me/Shrunk \"copies\"";
  EXPECT_EQ(route(chosen), Reply::success(R"("/home/me/Shrunk \"copies\"")"));

  TestCall cancelled("dialog:open", R"({"directory":true})");
  EXPECT_EQ(route(cancelled), Reply::success("null"));
}

TEST(PageCalls, ACallMessageIsReadOrRefusedWithWhatIsWrongWithIt) {
  struct Case {
    const char* text;
    std::optional<std::string> refused;
    const char* command;
    const char* args;
  };
  // An absent "args" reads as {}, keys other than command and args are ignored, and args may be
  // any JSON, such as [1].
  const Case cases[] = {
      {R"({"command":"queue","args":{"paths":[]}})", std::nullopt, "queue", R"({"paths":[]})"},
      {R"({"command":"stop"})", std::nullopt, "stop", "{}"},
      {R"({"args":[1],"command":"reveal","x":0})", std::nullopt, "reveal", "[1]"},
      {"", "a command call must be valid JSON", "", "{}"},
      {"{\"command\":", "a command call must be valid JSON", "", "{}"},
      {"stop", "a command call must be valid JSON", "", "{}"},
      {"{'command':'stop'}", "a command call must be valid JSON", "", "{}"},
      {"[]", "a command call must name its command", "", "{}"},
      {R"("stop")", "a command call must name its command", "", "{}"},
      {R"({"args":{}})", "a command call must name its command", "", "{}"},
      {R"({"command":7})", "a command call must name its command", "", "{}"},
      {R"({"command":null,"args":{}})", "a command call must name its command", "", "{}"},
  };
  for (const Case& c : cases) {
    // A fresh Call for each case, so a refused text is checked to leave the defaults: an empty
    // command and {} args.
    Call call;
    EXPECT_EQ(read_call_message(c.text, call), c.refused) << c.text;
    EXPECT_EQ(call.command, c.command) << c.text;
    EXPECT_EQ(call.args, nlohmann::json::parse(c.args)) << c.text;
  }
}

}  // namespace
}  // namespace korvane::desktop
