/*
 * Drives invoke_handler the way the shell does, using TestCall from testing/fake_app.h. Each test
 * builds a call, dispatches it, waits with join for the tasks the app started, and inspects the
 * replies its sink collected. The tests cover names that are no command, the transforms catalogue,
 * queue listing, paths holding a NUL byte and argument errors. They also cover the order between
 * background queue listings and a stop answered on the dispatching thread.
 */
#include "commands/invoke_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/fake_app.h"
#include "testing/scratch_dir.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::TestCall;

// Exactly one reply is expected. When none came, an empty Reply makes the caller's comparison fail
// instead of reading past the end.
Reply only_reply(TestCall& test) {
  auto replies = test.reply->wait();
  EXPECT_EQ(replies.size(), 1u);
  return replies.empty() ? Reply{} : replies.front();
}

Reply run(std::string command, const char* args = "{}") {
  TestCall test(std::move(command), args);
  // join lets the tasks started for queue, pick or run_batch finish before the reply is read.
  EXPECT_TRUE(invoke_handler(test.call));
  test.app->join();
  return only_reply(test);
}

TEST(InvokeHandler, NamesThatAreNoCommandAreLeftToTheShellWithoutAReply) {
  // Names are matched byte for byte, so a different case, a trailing space or a hyphen is no
  // command. A shell name like "dialog:open" is left to the shell.
  for (const char* name : {"Stop", "run-batch", "", "transforms ", "TRANSFORMS", "dialog:open"}) {
    TestCall test(name);
    EXPECT_FALSE(invoke_handler(test.call)) << name;
    EXPECT_TRUE(test.reply->replies().empty()) << name;
  }
}

TEST(InvokeHandler, TransformsRepliesTheCatalogueInIdOrder) {
  Reply reply = run("transforms");
  ASSERT_TRUE(reply.ok);
  auto rows = nlohmann::json::parse(reply.text);
  ASSERT_EQ(rows.size(), 10u);
  // The first row runs up to its first "}" and shows the row's keys in alphabetical order.
  EXPECT_EQ(reply.text.substr(0, reply.text.find('}') + 1),
            R"j([{"default_on":true,"describe":"Remove the formula calculation cache (Excel rebuilds it)",)j"
            R"j("id":"calc-chain","safety":"lossless","slug":"calc-chain"})j");
  const char* ids[] = {"calc-chain",    "conditional-formats",   "used-range",          "shapes",    "defined-names",
                       "empty-strings", "external-links", "used-range-aggressive", "pivot-cache-records", "data-model"};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(rows[i]["id"], ids[i]);
    EXPECT_EQ(rows[i]["slug"], ids[i]);
    EXPECT_EQ(rows[i]["default_on"], true);
  }
  // The last row is checked in full, including its destructive safety level.
  EXPECT_EQ(rows[9].dump(), R"j({"default_on":true,"describe":"Remove the Power Pivot data model (queries must be re-run to restore it)","id":"data-model","safety":"destructive","slug":"data-model"})j");
}

TEST(InvokeHandler, QueueOfNothingIsEmpty) {
  // An empty list still yields all three members, with total_bytes 0.
  EXPECT_EQ(run("queue", R"({"paths":[]})"), Reply::success(R"({"files":[],"total_bytes":0,"skipped":[]})"));
}

TEST(InvokeHandler, QueueMarksTheLaterOfTwoSameNamesAndListsAFolderAndItsWorkbookOnce) {
  korvane::testing::ScratchDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  dir.write("a/Book.xlsx", "12345");
  dir.write("b/Book.xlsx", "123");
  dir.write("b/notes.txt", "x");
  const std::string root = dir.path().string();
  // The unknown key "other" is ignored. Folder b and b/Book.xlsx are both given, yet that workbook
  // appears once and notes.txt not at all. The later Book.xlsx is marked as colliding, and
  // total_bytes is 5 + 3.
  std::string args = R"({"paths":[")" + root + R"(/b",")" + root + R"(/a/Book.xlsx",")" + root + R"(/b/Book.xlsx"],"other":1})";
  Reply reply = run("queue", args.c_str());
  EXPECT_EQ(reply, Reply::success(R"({"files":[{"path":")" + root + R"(/a/Book.xlsx","name":"Book.xlsx","source":"a","bytes":5,"collides":false},)"
                                  R"({"path":")" + root + R"(/b/Book.xlsx","name":"Book.xlsx","source":"b","bytes":3,"collides":true}],)"
                                  R"("total_bytes":8,"skipped":[]})"));
}

TEST(InvokeHandler, QueueNamesWhatItCannotUseAndReplacesBadUtf8) {
  korvane::testing::ScratchDir dir;
  // The folder name holds 0xff, a byte that is not valid UTF-8.
  fs::create_directories(dir / "Bad\xff");
  dir.write("Bad\xff/Book.xlsx", "1");
  nlohmann::json paths = nlohmann::json::array();
  paths.push_back((dir / "missing.xlsx").string());
  TestCall test("queue");
  test.call.args["paths"] = paths;
  ASSERT_TRUE(invoke_handler(test.call));
  Reply missing = only_reply(test);
  auto reply = nlohmann::json::parse(missing.text);
  EXPECT_TRUE(reply["files"].empty());
  ASSERT_EQ(reply["skipped"].size(), 1u);
  // A path that does not exist is reported in skipped by name and adds no file.
  EXPECT_NE(reply["skipped"][0].get<std::string>().find("missing.xlsx"), std::string::npos);

  // Built by hand: the JSON reader would refuse the path's bytes.
  TestCall bad("queue");
  bad.call.args = nlohmann::json::object();
  bad.call.args["paths"] = nlohmann::json::array({(dir / "Bad\xff").string()});
  ASSERT_TRUE(invoke_handler(bad.call));
  auto listed = nlohmann::json::parse(only_reply(bad).text);
  ASSERT_EQ(listed["files"].size(), 1u);
  // The listed texts carry U+FFFD for the bad byte, while bytes still comes from the real file.
  EXPECT_EQ(listed["files"][0]["source"], "Bad\xef\xbf\xbd");
  EXPECT_EQ(listed["files"][0]["path"], dir.path().string() + "/Bad\xef\xbf\xbd/Book.xlsx");
  EXPECT_EQ(listed["files"][0]["bytes"], 1);
}

// The source is the folder's name however the folder is spelled: a "."
// step or a repeated separator does not count, a ".." step names no folder.
TEST(InvokeHandler, QueueNamesTheSourceFolderAsThePathOrderCountsPieces) {
  korvane::testing::ScratchDir dir;
  fs::create_directories(dir / "a");
  dir.write("a/Book.xlsx", "12");
  const std::string root = dir.path().string();
  struct Case {
    std::string queued;
    const char* source;
  };
  // Every spelling leads to the same folder, so each one must report "a" as the source.
  const Case cases[] = {
      {root + "/a/Book.xlsx", "a"},      {root + "/a/./Book.xlsx", "a"}, {root + "/a/.", "a"},
      {root + "/a//Book.xlsx", "a"},     {root + "/a/././/Book.xlsx", "a"},
      {root + "/a/../a/Book.xlsx", "a"}, {root + "/a/..//a/./Book.xlsx", "a"},
      {root + "/./a/Book.xlsx", "a"},
  };
  for (const Case& c : cases) {
    TestCall test("queue");
    test.call.args["paths"] = nlohmann::json::array({c.queued});
    ASSERT_TRUE(invoke_handler(test.call));
    auto listed = nlohmann::json::parse(only_reply(test).text);
    ASSERT_EQ(listed["files"].size(), 1u) << c.queued;
    EXPECT_EQ(listed["files"][0]["source"], c.source) << c.queued;
    EXPECT_EQ(listed["files"][0]["name"], "Book.xlsx") << c.queued;
  }
}

// The system would read a path only up to its NUL byte, and look at
// another file: no command lets the page's path be cut short.
TEST(InvokeHandler, PathsWithANulByteAreNeverCutShort) {
  korvane::testing::ScratchDir dir;
  const std::string nul(1, '\0');
  // The NUL sits inside the path, so the system would see only the scratch folder.
  const std::string queued = dir.path().string() + nul + "/Book.xlsx";
  struct Case {
    const char* command;
    nlohmann::json args;
    Reply reply;
  };
  // Reveal's failures quote the whole path, NUL included. run_batch refuses its output folder
  // before doing any work. Queue lists the path under skipped with the reason.
  const Case cases[] = {
      {"reveal", {{"path", "/etc" + nul + "/x"}}, Reply::failure("/etc" + nul + "/x is not a folder that is there")},
      {"reveal", {{"path", dir.path().string() + nul}},
       Reply::failure(dir.path().string() + nul + " is not a folder that is there")},
      {"run_batch",
       {{"paths", nlohmann::json::array()}, {"output", "/tmp" + nul + "/x"}, {"transforms", {"all"}}, {"minSavingPercent", 0}},
       Reply::failure("/tmp" + nul + "/x contains a NUL byte, which no path can hold.")},
      {"queue", {{"paths", {queued}}},
       Reply::success(R"({"files":[],"total_bytes":0,"skipped":[)" +
                      nlohmann::json(queued + ": file name contained an unexpected NUL byte").dump() + "]}")},
  };
  for (const Case& c : cases) {
    TestCall test(c.command);
    test.call.args = c.args;
    ASSERT_TRUE(invoke_handler(test.call));
    test.app->join();
    EXPECT_EQ(only_reply(test), c.reply) << c.command << " " << c.args.dump();
  }
}

TEST(InvokeHandler, ArgumentErrorsNameTheCommandAndTheKey) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // The "[]" arguments count as a missing key. run_batch reports the missing output key, and
  // refuses a minSavingPercent given as the string "0".
  const Case cases[] = {
      {"queue", "{}", "invalid arguments for command queue: missing required key paths"},
      {"queue", R"({"paths":"a.xlsx"})", "invalid arguments for command queue: key paths must be a list of texts, found string"},
      {"queue", R"({"paths":["a",1]})", "invalid arguments for command queue: key paths must be a list of texts, found number"},
      {"reveal", R"({"path":null})", "invalid arguments for command reveal: key path must be a text, found null"},
      {"reveal", "[]", "invalid arguments for command reveal: missing required key path"},
      {"run_batch", R"({"paths":[],"transforms":[],"minSavingPercent":0})",
       "invalid arguments for command run_batch: missing required key output"},
      {"run_batch", R"({"paths":[],"output":"/tmp/x","transforms":[],"minSavingPercent":"0"})",
       "invalid arguments for command run_batch: key minSavingPercent must be a number, found string"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.command, c.args), Reply::failure(c.error)) << c.command << c.args;
}

// A dropped folder of many thousand files takes seconds to list: the
// listing runs on a task, and the window's thread answers a stop meanwhile.
TEST(InvokeHandler, QueueListsOnATaskAndAStopMeanwhileIsAnsweredAtOnce) {
  korvane::testing::ScratchDir dir;
  fs::create_directories(dir / "in");
  dir.write("in/Book.xlsx", "12");
  TestCall listing("queue");
  listing.call.args["paths"] = nlohmann::json::array({(dir / "in").string()});
  // hold_tasks keeps started tasks waiting until start_held_tasks releases them.
  listing.app->hold_tasks = true;
  ASSERT_TRUE(invoke_handler(listing.call));
  // No reply yet shows the listing was deferred to a task, not run during dispatch.
  EXPECT_TRUE(listing.reply->replies().empty()) << "listed on the dispatching thread";

  TestCall stop("stop");
  stop.call.app = listing.app;
  // Sharing app and state means the stop sets the same flag the listing's run would read.
  stop.call.state = listing.state;
  ASSERT_TRUE(invoke_handler(stop.call));
  EXPECT_EQ(stop.reply->replies(), std::vector<Reply>{Reply::success("null")});

  // One held task, the listing, is released; its reply follows.
  EXPECT_EQ(listing.app->start_held_tasks(), 1u);
  auto listed = nlohmann::json::parse(only_reply(listing).text);
  ASSERT_EQ(listed["files"].size(), 1u);
  EXPECT_EQ(listed["files"][0]["bytes"], 2);
}

// The page takes each reply as the whole queue after the call before it,
// so replies leave in call order, however the tasks are started.
TEST(InvokeHandler, ConsecutiveQueueCallsReplyInTheirOrder) {
  korvane::testing::ScratchDir dir;
  fs::create_directories(dir / "in");
  for (const char* name : {"A.xlsx", "B.xlsx", "C.xlsx"}) dir.write(std::string("in/") + name, "1");
  struct OrderLog {
    std::mutex lock;
    std::vector<std::string> replies;
  };
  struct LoggedReply final : ReplySink {
    LoggedReply(OrderLog& into, std::string called) : log(into), tag(std::move(called)) {}
    void send(Reply reply) override {
      std::lock_guard hold(log.lock);
      log.replies.push_back(tag + " " + reply.text);
    }
    OrderLog& log;
    std::string tag;
  };
  OrderLog log;
  TestCall base("queue");
  base.app->hold_tasks = true;
  // "bad" passes a string instead of a list. Its argument check runs inside the lane's task, so
  // its error still arrives in its turn, fourth.
  const std::pair<const char*, nlohmann::json> calls[] = {
      {"folder", {(dir / "in").string()}},
      {"nothing", nlohmann::json::array()},
      {"one", {(dir / "in/B.xlsx").string()}},
      {"bad", "in/A.xlsx"},
  };
  for (const auto& [tag, paths] : calls) {
    // Each call copies base, so all four share one state and so one listing lane, which is what
    // keeps their order.
    Call call = base.call;
    call.args = {{"paths", paths}};
    call.reply = std::make_shared<LoggedReply>(log, tag);
    ASSERT_TRUE(invoke_handler(std::move(call)));
  }
  base.app->start_held_tasks();
  base.app->join();
  ASSERT_EQ(log.replies.size(), 4u);
  EXPECT_TRUE(log.replies[0].starts_with("folder ")) << log.replies[0];
  // substr(7) skips the "folder " tag; the folder holds three workbooks.
  EXPECT_EQ(nlohmann::json::parse(log.replies[0].substr(7))["files"].size(), 3u);
  EXPECT_EQ(log.replies[1], R"(nothing {"files":[],"total_bytes":0,"skipped":[]})");
  EXPECT_TRUE(log.replies[2].starts_with("one ")) << log.replies[2];
  EXPECT_TRUE(log.replies[3].starts_with("bad invalid arguments for command queue")) << log.replies[3];
}

TEST(InvokeHandler, StopSetsTheFlagAndRepliesNullEveryTime) {
  TestCall test("stop");
  ASSERT_TRUE(invoke_handler(test.call));
  // The same call twice: stop needs no run in progress and replies each time.
  ASSERT_TRUE(invoke_handler(test.call));
  EXPECT_EQ(test.reply->replies(), (std::vector<Reply>{Reply::success("null"), Reply::success("null")}));
  // The flag stays set after repeated stops.
  EXPECT_TRUE(test.state->cancelled.is_set());
}

}  // namespace
}  // namespace korvane::desktop
