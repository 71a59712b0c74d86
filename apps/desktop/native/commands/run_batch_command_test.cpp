#include "commands/run_batch_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <new>
#include <optional>
#include <regex>
#include <string>

#include "commands/background_priority.h"
#include "commands/invoke_handler.h"
#include "testing/fake_app.h"
#include "testing/scratch_dir.h"
#include "vocabulary/memory_account.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::TestCall;

const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures";

fs::path copy_fixture(const korvane::testing::ScratchDir& dir, const std::string& fixture, const std::string& as) {
  const fs::path target = dir / as;
  fs::create_directories(target.parent_path());
  fs::copy_file(kFixtures / fixture, target);
  return target;
}

nlohmann::json run_args(const std::vector<fs::path>& paths, const std::string& output,
                        const std::vector<std::string>& transforms) {
  nlohmann::json listed = nlohmann::json::array();
  for (const fs::path& path : paths) listed.push_back(path.string());
  return {{"paths", listed}, {"output", output}, {"transforms", transforms}, {"minSavingPercent", 0}};
}

// The why of the final "file-step" event of `path`, or "" when there is none.
std::string final_why(TestCall& test, const fs::path& path) {
  std::string why;
  for (const auto& [event, payload] : test.app->recorded_events()) {
    if (event != "file-step") continue;
    auto json = nlohmann::json::parse(payload);
    if (json["path"] == path.string() && json["why"].is_string()) why = json["why"];
  }
  return why;
}

// The workbook whose run has just begun, when `payload` is a start event.
std::optional<std::string> started(std::string_view event, const std::string& payload) {
  if (event != "file-step") return std::nullopt;
  auto json = nlohmann::json::parse(payload);
  if (json["fraction"] != 0 || !json["outcome"].is_null()) return std::nullopt;
  return json["path"].get<std::string>();
}

Reply only_reply(TestCall& test) {
  test.app->join();
  auto replies = test.reply->replies();
  EXPECT_EQ(replies.size(), 1u);
  return replies.empty() ? Reply{} : replies.front();
}

TEST(RunBatchCommand, RunsOnATaskAndRepliesAfterEveryEventOfTheRun) {
  korvane::testing::ScratchDir dir;
  fs::copy_file(kFixtures / "calc_chain.xlsx", dir / "calc_chain.xlsx");
  fs::copy_file(kFixtures / "libreoffice.xlsx", dir / "libreoffice.xlsx");
  nlohmann::json args = {{"paths", {dir.path().string()}},
                         {"output", (dir / "out").string()},
                         {"transforms", {"all"}},
                         {"minSavingPercent", 0}};
  TestCall test("run_batch");
  test.call.args = args;
  test.state->cancelled.request_stop();  // an earlier stop does not stop this run
  ASSERT_TRUE(invoke_handler(test.call));
  EXPECT_TRUE(test.state->busy.in_progress());
  EXPECT_FALSE(test.state->cancelled.is_set());
  test.app->join();
  EXPECT_FALSE(test.state->busy.in_progress());

  auto replies = test.reply->replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(replies[0].ok) << replies[0].text;
  auto report = nlohmann::json::parse(replies[0].text);
  EXPECT_EQ(report["files"].size(), 2u);
  EXPECT_EQ(report["failed"], 0);

  // Per workbook: the start, rising steps, the end, then one batch-progress.
  std::map<std::string, std::vector<nlohmann::json>> steps;
  int progress = 0;
  for (const auto& [event, payload] : test.app->recorded_events()) {
    auto json = nlohmann::json::parse(payload);
    if (event == "batch-progress") {
      ++progress;
      EXPECT_EQ(json["total"], 2);
      continue;
    }
    ASSERT_EQ(event, "file-step");
    steps[json["path"]].push_back(json);
  }
  EXPECT_EQ(progress, 2);
  ASSERT_EQ(steps.size(), 2u);
  for (const auto& [path, list] : steps) {
    ASSERT_GE(list.size(), 2u) << path;
    EXPECT_EQ(list.front()["fraction"], 0) << path;
    EXPECT_TRUE(list.back()["fraction"].is_null()) << path;
    EXPECT_FALSE(list.back()["outcome"].is_null()) << path;
  }
  // Only the steps in between may be merged: never a start or a final event.
  std::size_t between = 0;
  for (const auto& [path, list] : steps) between += list.size() - 2;
  const auto merged = test.app->recorded_steps();
  EXPECT_EQ(merged.size(), between);
  for (const auto& [workbook, payload] : merged) {
    auto json = nlohmann::json::parse(payload);
    EXPECT_EQ(json["path"], workbook);
    EXPECT_GT(json["fraction"].get<double>(), 0.0) << payload;
    EXPECT_TRUE(json["outcome"].is_null()) << payload;
  }
}

// The run keeps every core busy; the window's threads must still get the
// processor when they have work.
TEST(RunBatchCommand, TheRunsThreadsStandBelowTheWindowsThreads) {
  korvane::testing::ScratchDir dir;
  for (const char* name : {"calc_chain.xlsx", "libreoffice.xlsx", "empty_strings.xlsx"}) {
    fs::copy_file(kFixtures / name, dir / name);
  }
  const int caller = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  TestCall test("run_batch");
  test.call.args = {{"paths", {dir.path().string()}},
                    {"output", (dir / "out").string()},
                    {"transforms", {"all"}},
                    {"minSavingPercent", 0}};
  ASSERT_TRUE(invoke_handler(test.call));
  test.app->join();
  ASSERT_EQ(test.reply->replies().size(), 1u);
  const std::set<int> priorities = test.app->recorded_emit_priorities();
  ASSERT_FALSE(priorities.empty());
  EXPECT_GE(*priorities.begin(), std::max(caller, kBackgroundNice));
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), caller);
}

// The system would read such a path only up to the NUL byte, so it is one
// unusable input: listed in `unreadable`, while the run goes on.
TEST(RunBatchCommand, AQueuedPathWithANulByteIsUnreadableAndTheRunGoesOn) {
  korvane::testing::ScratchDir dir;
  fs::copy_file(kFixtures / "calc_chain.xlsx", dir / "calc_chain.xlsx");
  const std::string nul_path = (dir / "calc_chain.xlsx").string() + std::string(1, '\0') + "/x.xlsx";
  TestCall test("run_batch");
  test.call.args = {{"paths", {(dir / "calc_chain.xlsx").string(), nul_path}},
                    {"output", (dir / "out").string()},
                    {"transforms", {"all"}},
                    {"minSavingPercent", 0}};
  ASSERT_TRUE(invoke_handler(test.call));
  test.app->join();
  auto replies = test.reply->replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(replies[0].ok) << replies[0].text;
  auto report = nlohmann::json::parse(replies[0].text);
  ASSERT_EQ(report["files"].size(), 1u);
  EXPECT_EQ(report["files"][0]["path"], (dir / "calc_chain.xlsx").string());
  EXPECT_EQ(report["unreadable"],
            nlohmann::json::array({nul_path + ": file name contained an unexpected NUL byte"}));
}

TEST(RunBatchCommand, TheReplyOfARealRunIsByteExact) {
  // One worker and a stop at the first start make every outcome certain:
  // the first workbook is cancelled in the engine, the second never starts,
  // the third is refused for its output name. The page is told both that
  // the stop ended as stopped.
  korvane::testing::ScratchDir dir;
  const fs::path first = copy_fixture(dir, "calc_chain.xlsx", "a/Book.xlsx");
  const fs::path second = copy_fixture(dir, "openpyxl.xlsx", "a/Other.xlsx");
  const fs::path third = copy_fixture(dir, "libreoffice.xlsx", "b/Book.xlsx");
  TestCall test("run_batch");
  test.call.args = run_args({dir / "b", dir / "a"}, (dir / "out").string(), {"all"});
  test.state->run_workers = 1;
  test.app->on_emit = [&](std::string_view event, const std::string& payload) {
    if (started(event, payload)) test.state->cancelled.request_stop();
  };
  ASSERT_TRUE(invoke_handler(test.call));
  const Reply reply = only_reply(test);
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_FALSE(test.state->busy.in_progress());

  std::smatch elapsed;
  ASSERT_TRUE(std::regex_search(reply.text, elapsed, std::regex(R"("elapsed_seconds":([0-9.e-]+)\}$)")));
  const auto size = [](const fs::path& path) { return std::to_string(fs::file_size(path)); };
  const auto file = [&](const fs::path& path, const std::string& error, const std::string& why) {
    return R"({"path":")" + path.native() + R"(","before_bytes":)" + size(path) + R"(,"after_bytes":)" + size(path) +
           R"(,"savings":[],"outcome":"failed","error":")" + error + R"(","why":")" + why + R"("})";
  };
  const std::string name_taken = "another queued workbook is already writing this name";
  const std::string total = std::to_string(fs::file_size(first) + fs::file_size(second) + fs::file_size(third));
  EXPECT_EQ(reply.text, R"({"files":[)" + file(first, "operation cancelled", "stopped") + "," +
                            file(second, "not started: the run was stopped", "stopped") + "," +
                            file(third, name_taken, "name_taken") + R"(],"total_before_bytes":)" + total +
                            R"(,"total_after_bytes":)" + total + R"(,"shrunk":0,"unchanged":0,"failed":3,"unreadable":[")" +
                            third.native() + ": " + name_taken + R"("],"elapsed_seconds":)" + elapsed[1].str() + "}");
  EXPECT_EQ(final_why(test, first), "stopped");
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// Only the stop's own cancellation reads as stopped: a workbook that fails
// otherwise after the stop (here its first allocation is refused) stays
// "other", in its final event and in the reply.
TEST(RunBatchCommand, AFailureAfterTheStopIsNoStop) {
  if (!operator_new_is_charged) GTEST_SKIP() << "AddressSanitizer's own operator new is kept";
  korvane::testing::ScratchDir dir;
  const fs::path book = copy_fixture(dir, "calc_chain.xlsx", "in/Book.xlsx");
  TestCall test("run_batch");
  test.call.args = run_args({book}, (dir / "out").string(), {"all"});
  test.state->run_workers = 1;
  test.app->on_emit = [&](std::string_view event, const std::string& payload) {
    if (started(event, payload)) test.state->cancelled.request_stop();
  };
  fail_nth_charge_of_workbook_accounts(1);
  ASSERT_TRUE(invoke_handler(test.call));
  const Reply reply = only_reply(test);
  fail_nth_charge_of_workbook_accounts(0);
  ASSERT_TRUE(reply.ok) << reply.text;
  const auto file = nlohmann::json::parse(reply.text)["files"][0];
  EXPECT_EQ(file["error"], "resource limit exceeded: memory");
  EXPECT_EQ(file["why"], "other");
  EXPECT_EQ(final_why(test, book), "other");
}

TEST(RunBatchCommand, ASecondRunWhileOneIsInProgressIsRefusedAndLeavesTheStopAlone) {
  korvane::testing::ScratchDir dir;
  copy_fixture(dir, "calc_chain.xlsx", "in/Book1.xlsx");
  copy_fixture(dir, "openpyxl.xlsx", "in/Book2.xlsx");
  TestCall running("run_batch");
  running.call.args = run_args({dir / "in"}, (dir / "out").string(), {"lossless"});
  running.state->run_workers = 1;
  std::promise<void> first_started;
  std::promise<void> second_tried;
  auto tried = second_tried.get_future().share();
  running.app->on_emit = [&, first = true](std::string_view event, const std::string& payload) mutable {
    if (!started(event, payload) || !first) return;
    first = false;
    first_started.set_value();
    tried.wait();
  };
  ASSERT_TRUE(invoke_handler(running.call));
  first_started.get_future().wait();

  running.state->cancelled.request_stop();
  TestCall second("run_batch");
  second.call.args = running.call.args;
  second.call.state = running.state;
  ASSERT_TRUE(invoke_handler(second.call));
  EXPECT_EQ(only_reply(second), Reply::failure("A run is already in progress."));
  EXPECT_TRUE(running.state->cancelled.is_set()) << "the refused run must not clear the stop sent to the running one";
  second_tried.set_value();

  const Reply first = only_reply(running);
  ASSERT_TRUE(first.ok) << first.text;
  EXPECT_NE(first.text.find(R"("error":"not started: the run was stopped")"), std::string::npos) << first.text;
  EXPECT_FALSE(running.state->busy.in_progress());
}

TEST(RunBatchCommand, AWorkerThatThrowsFailsItsWorkbookAndTheRunStillReplies) {
  korvane::testing::ScratchDir dir;
  const fs::path broken = copy_fixture(dir, "calc_chain.xlsx", "in/Book1.xlsx");
  copy_fixture(dir, "openpyxl.xlsx", "in/Book2.xlsx");
  TestCall test("run_batch");
  test.call.args = run_args({dir / "in"}, (dir / "out").string(), {"lossless"});
  test.state->run_workers = 2;
  test.app->on_emit = [&](std::string_view event, const std::string& payload) {
    if (started(event, payload) == broken.string()) throw std::bad_alloc();
  };
  ASSERT_TRUE(invoke_handler(test.call));
  const Reply reply = only_reply(test);
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_FALSE(test.state->busy.in_progress());
  EXPECT_NE(reply.text.find(R"({"path":")" + broken.native() + R"(",)"), std::string::npos) << reply.text;
  EXPECT_NE(reply.text.find(R"("outcome":"failed","error":"out of memory","why":"other"})"), std::string::npos)
      << reply.text;
  EXPECT_NE(reply.text.find(R"("failed":1,)"), std::string::npos) << reply.text;
}

// Every allocation of one workbook's handling refused in turn, through the
// run command and its page sink: the workbook ends with its outcome or the
// memory error and nothing of it in the destination, and the page gets the
// workbook's final event and the run's reply every time.
TEST(RunBatchCommand, EveryAllocationOfAWorkbookRefusedInTurn) {
  korvane::testing::ScratchDir dir;
  const fs::path book = copy_fixture(dir, "styled_past_data.xlsx", "in/Book.xlsx");
  const fs::path out = dir / "out";
  const auto run_refusing = [&](std::uint64_t nth) {
    fail_nth_charge_of_workbook_accounts(nth);
    TestCall test("run_batch");
    test.call.args = run_args({book}, out.string(), {"all"});
    test.state->run_workers = 1;
    EXPECT_TRUE(invoke_handler(test.call));
    const Reply reply = only_reply(test);
    fail_nth_charge_of_workbook_accounts(0);
    const auto events = test.app->recorded_events();
    const std::pair<std::string, std::string> last_event("batch-progress", R"({"done":1,"total":1})");
    EXPECT_TRUE(!events.empty() && events.back() == last_event) << "refusing allocation " << nth;
    return reply;
  };
  const std::string memory = "resource limit exceeded: memory";

  ASSERT_TRUE(run_refusing(0).ok);
  fs::remove_all(out);
  std::uint64_t failed = 0;
  std::uint64_t nth = 1;
  for (;; ++nth) {
    const std::uint64_t refused_before = charges_refused_on_purpose();
    const Reply reply = run_refusing(nth);
    ASSERT_TRUE(reply.ok) << "refusing allocation " << nth << ": " << reply.text;
    if (charges_refused_on_purpose() == refused_before) break;  // the run made fewer than nth charges
    const auto file = nlohmann::json::parse(reply.text)["files"][0];
    if (file["outcome"] == "failed") {
      ++failed;
      EXPECT_EQ(file["error"], memory) << "refusing allocation " << nth;
      EXPECT_FALSE(fs::exists(out)) << "refusing allocation " << nth;
      continue;
    }
    EXPECT_TRUE(file["outcome"] == "shrunk" || file["outcome"] == "unchanged") << file.dump();
    fs::remove_all(out);
  }
  const std::uint64_t charges = nth - 1;
  ASSERT_GT(charges, 0u) << "allocations are not charged in this build";
  EXPECT_GT(failed, charges / 2);
}

// Each of many allocations of the whole process refused in turn through
// the run command: the command's arguments, the run's set-up, the events,
// the report and the reply, the 1st to the 60th and every 13th up to the
// 2,400th. The call never ends the process, replies once, and leaves nothing
// in the destination but the complete copy, which a reply of a shrunk
// workbook always comes with.
TEST(RunBatchCommand, EachAllocationOfTheProcessRefusedInTurn) {
  if (!operator_new_is_charged) GTEST_SKIP() << "AddressSanitizer's own operator new refuses nothing on purpose";
  korvane::testing::ScratchDir dir;
  const fs::path book = copy_fixture(dir, "pivot_cache.xlsx", "in/Book.xlsx");
  const fs::path out = dir / "out";
  const auto run_refusing = [&](std::uint64_t nth) {
    TestCall test("run_batch");
    test.call.args = run_args({book}, out.string(), {"all"});
    test.state->run_workers = 1;
    fail_nth_allocation_of_process(nth);
    const bool handled = invoke_handler(std::move(test.call));
    test.app->join();
    fail_nth_allocation_of_process(0);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(test.state->busy.in_progress()) << "refusing allocation " << nth;
    return only_reply(test);
  };
  ASSERT_TRUE(run_refusing(0).ok);
  const std::string complete_copy = korvane::testing::ScratchDir::read(out / "Book.xlsx");
  fs::remove_all(out);

  std::vector<std::uint64_t> refused;
  for (std::uint64_t nth = 1; nth <= 60; ++nth) refused.push_back(nth);
  for (std::uint64_t nth = 13; nth <= 2400; nth += 13) refused.push_back(nth);
  std::map<std::string, int> outcomes;
  for (const std::uint64_t nth : refused) {
    const Reply reply = run_refusing(nth);
    const auto left = fs::exists(out) ? korvane::testing::ScratchDir::names_in(out) : std::vector<std::string>{};
    std::string outcome = reply.ok ? nlohmann::json::parse(reply.text)["files"][0]["outcome"] : "no run";
    ++outcomes[outcome];
    if (outcome == "shrunk") {
      EXPECT_EQ(left, std::vector<std::string>{"Book.xlsx"}) << "refusing allocation " << nth;
    }
    if (!left.empty()) {
      EXPECT_EQ(left, std::vector<std::string>{"Book.xlsx"}) << "refusing allocation " << nth;
      EXPECT_EQ(korvane::testing::ScratchDir::read(out / "Book.xlsx"), complete_copy) << "refusing allocation " << nth;
    }
    fs::remove_all(out);
  }
  EXPECT_GT(outcomes["failed"] + outcomes["no run"], 0) << "no refusal reached the run";
  EXPECT_GT(outcomes["shrunk"], 0);
}

// Refused before the run (a reduction, the destination) or by the job
// before any workbook is touched: the reply says why and nothing is held.
TEST(RunBatchCommand, RefusalsReplyWithTheirTextAndLeaveNothingHeld) {
  korvane::testing::ScratchDir dir;
  copy_fixture(dir, "calc_chain.xlsx", "in/Book.xlsx");
  struct Case {
    nlohmann::json args;
    std::string reply;
    bool clears_stop;
  };
  const std::vector<Case> cases = {
      {run_args({}, (dir / "out").string(), {"calc-chain", "All"}), "Unknown reduction: All", false},
      {run_args({dir / "in"}, "out", {"lossless"}), "The destination folder must be a full path: out.", false},
      {run_args({dir / "in"}, (dir / "in").string(), {"lossless"}),
       "That folder already holds a workbook you queued. Choose a different one.", true},
  };
  for (const Case& c : cases) {
    TestCall test("run_batch");
    test.call.args = c.args;
    test.state->cancelled.request_stop();
    ASSERT_TRUE(invoke_handler(test.call));
    EXPECT_EQ(only_reply(test), Reply::failure(c.reply));
    EXPECT_FALSE(test.state->busy.in_progress()) << c.reply;
    EXPECT_EQ(test.state->cancelled.is_set(), !c.clears_stop) << c.reply;
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace korvane::desktop
