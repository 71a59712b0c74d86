#include "commands/run_batch_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "commands/background_priority.h"
#include "commands/invoke_handler.h"
#include "testing/fake_app.h"
#include "testing/scratch_dir.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::TestCall;

const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures";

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

TEST(RunBatchCommand, RefusalsReplyAtOnceAndLeaveNothingHeld) {
  korvane::testing::ScratchDir dir;
  TestCall unknown("run_batch");
  unknown.call.args = {{"paths", nlohmann::json::array()},
                       {"output", (dir / "out").string()},
                       {"transforms", {"calc-chain", "All"}},
                       {"minSavingPercent", 0}};
  unknown.state->cancelled.request_stop();
  ASSERT_TRUE(invoke_handler(unknown.call));
  unknown.app->join();
  EXPECT_EQ(unknown.reply->replies(), std::vector<Reply>{Reply::failure("Unknown reduction: All")});
  EXPECT_FALSE(unknown.state->busy.in_progress());
  EXPECT_TRUE(unknown.state->cancelled.is_set());  // untouched by a refused run
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace korvane::desktop
