/*
 * Tests run_batch on real workbook fixtures copied into a scratch folder. The cases are the exact
 * reply of a run stopped at its first start, the refusal of a second run while one holds Busy, a
 * worker that throws, and request errors that become the reply. Each test checks that Busy is free
 * afterwards. Event sinks steer the timing: they set the stop, block on a promise, or throw at one
 * workbook's start.
 */
#include "run/run_batch.h"

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <regex>

#include "testing/scratch_dir.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScratchDir;

// KORVANE_SOURCE_DIR must be defined by the build for the fixtures to be found.
const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures";

// Parent folders are created so nested names such as "a/Book.xlsx" work; copy_file throws if the
// target already exists.
fs::path copy_fixture(const ScratchDir& dir, const std::string& fixture, const std::string& as) {
  const fs::path target = dir / as;
  fs::create_directories(target.parent_path());
  fs::copy_file(kFixtures / fixture, target);
  return target;
}

TEST(RunBatchTest, TheReplyOfARealRunIsByteExact) {
  // One worker and a stop at the first start make every outcome certain:
  // the first workbook is cancelled in the engine, the second never starts,
  // the third is refused for its output name.
  ScratchDir dir;
  const fs::path first = copy_fixture(dir, "calc_chain.xlsx", "a/Book.xlsx");
  const fs::path second = copy_fixture(dir, "openpyxl.xlsx", "a/Other.xlsx");
  const fs::path third = copy_fixture(dir, "libreoffice.xlsx", "b/Book.xlsx");
  Busy busy;
  const Cancelled cancelled;
  const EventSink stop_at_start = [&](const ProgressEvent& event) {
    if (std::holds_alternative<StartEvent>(event)) cancelled.request_stop();
  };
  // The inputs name b before a, yet the expected reply lists a's workbooks first, so the reply's
  // order does not follow the order of the request's folders.
  const RunRequest request{{(dir / "b").native(), (dir / "a").native()}, (dir / "out").native(), {"all"}, 0};
  auto reply = run_batch(busy, cancelled, request, stop_at_start, 1);
  ASSERT_TRUE(reply.ok()) << reply.error().display();
  EXPECT_FALSE(busy.in_progress());

  std::smatch elapsed;
  // The elapsed time varies, so it is captured from the end of the reply and spliced into the
  // expected text; the `$` pins it as the last key.
  ASSERT_TRUE(std::regex_search(*reply, elapsed, std::regex(R"("elapsed_seconds":([0-9.e-]+)\}$)")));
  const auto size = [](const fs::path& path) { return std::to_string(fs::file_size(path)); };
  // A failed workbook reports the same before and after size (its file size) and no savings.
  const auto file = [&](const fs::path& path, const std::string& error, const std::string& why) {
    return R"({"path":")" + path.native() + R"(","before_bytes":)" + size(path) + R"(,"after_bytes":)" + size(path) +
           R"(,"savings":[],"outcome":"failed","error":")" + error + R"(","why":")" + why + R"("})";
  };
  const std::string name_taken = "another queued workbook is already writing this name";
  // All three fail, so the before and after totals are both the sum of the three file sizes.
  const std::string total = std::to_string(fs::file_size(first) + fs::file_size(second) + fs::file_size(third));
  // The refused workbook also shows up in "unreadable" as "<path>: <error>".
  EXPECT_EQ(*reply, R"({"files":[)" + file(first, "operation cancelled", "other") + "," +
                        file(second, "not started: the run was stopped", "stopped") + "," +
                        file(third, name_taken, "name_taken") + R"(],"total_before_bytes":)" + total +
                        R"(,"total_after_bytes":)" + total + R"(,"shrunk":0,"unchanged":0,"failed":3,"unreadable":[")" +
                        third.native() + ": " + name_taken + R"("],"elapsed_seconds":)" + elapsed[1].str() + "}");
  // Nothing was written, so the output folder was never created.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(RunBatchTest, ASecondRunWhileOneIsInProgressIsRefusedAndLeavesTheStopAlone) {
  ScratchDir dir;
  copy_fixture(dir, "calc_chain.xlsx", "in/Book1.xlsx");
  copy_fixture(dir, "openpyxl.xlsx", "in/Book2.xlsx");
  Busy busy;
  const Cancelled cancelled;
  std::promise<void> started;
  std::promise<void> second_tried;
  auto tried = second_tried.get_future().share();
  // The mutable `first` makes only the first StartEvent block: it signals `started`, then holds
  // the running job until the second run has been tried.
  const EventSink wait_at_first_start = [&, first = true](const ProgressEvent& event) mutable {
    if (!std::holds_alternative<StartEvent>(event) || !first) return;
    first = false;
    started.set_value();
    tried.wait();
  };
  const RunRequest request{{(dir / "in").native()}, (dir / "out").native(), {"lossless"}, 0};
  auto running = std::async(std::launch::async, [&] { return run_batch(busy, cancelled, request, wait_at_first_start, 1); });
  started.get_future().wait();

  // The stop is set before the second attempt, so the test can see that a refused run leaves it
  // set.
  cancelled.request_stop();
  auto second = run_batch(busy, cancelled, request, {}, 1);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().display(), "A run is already in progress.");
  EXPECT_TRUE(cancelled.is_set()) << "the refused run must not clear the stop sent to the running one";
  // Unblocks the first run's sink; with the stop set, its remaining workbook never starts.
  second_tried.set_value();

  auto first = running.get();
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_NE(first->find(R"("error":"not started: the run was stopped")"), std::string::npos) << *first;
  EXPECT_FALSE(busy.in_progress());
}

TEST(RunBatchTest, AWorkerThatThrowsFailsItsWorkbookAndTheRunStillReplies) {
  ScratchDir dir;
  const fs::path broken = copy_fixture(dir, "calc_chain.xlsx", "in/Book1.xlsx");
  copy_fixture(dir, "openpyxl.xlsx", "in/Book2.xlsx");
  Busy busy;
  const Cancelled cancelled;
  const EventSink throw_at_one_start = [&](const ProgressEvent& event) {
    const auto* start = std::get_if<StartEvent>(&event);
    // Only Book1's start throws; with two workers, Book2 is still processed.
    if (start != nullptr && start->path == broken) throw std::bad_alloc();
  };
  const RunRequest request{{(dir / "in").native()}, (dir / "out").native(), {"lossless"}, 0};
  auto reply = run_batch(busy, cancelled, request, throw_at_one_start, 2);
  ASSERT_TRUE(reply.ok()) << reply.error().display();
  EXPECT_FALSE(busy.in_progress());
  EXPECT_NE(reply->find(R"({"path":")" + broken.native() + R"(",)"), std::string::npos) << *reply;
  // The thrown exception's text becomes the error, with "other" as its reason.
  EXPECT_NE(reply->find(R"("outcome":"failed","error":"std::bad_alloc","why":"other"})"), std::string::npos) << *reply;
  // A count of 1 shows that the throw failed only its own workbook.
  EXPECT_NE(reply->find(R"("failed":1,)"), std::string::npos) << *reply;
}

TEST(RunBatchTest, ErrorsOfTheRequestAndTheJobBecomeTheReplyAndFreeBusy) {
  ScratchDir dir;
  copy_fixture(dir, "calc_chain.xlsx", "in/Book.xlsx");
  Busy busy;
  const Cancelled cancelled;
  struct Case {
    RunRequest request;
    std::string reply;
  };
  // Three request errors: an unknown reduction, a relative destination, and a destination that is
  // also an input folder.
  const std::vector<Case> cases = {
      {{{(dir / "in").native()}, (dir / "out").native(), {"lossless", "Shapes"}, 0}, "Unknown reduction: Shapes"},
      {{{(dir / "in").native()}, "out", {"lossless"}, 0}, "The destination folder must be a full path: out."},
      {{{(dir / "in").native()}, (dir / "in").native(), {"lossless"}, 0},
       "That folder already holds a workbook you queued. Choose a different one."},
  };
  // One Busy serves every case, so a refusal that kept it taken would turn the next case's message
  // into "A run is already in progress."
  for (const Case& c : cases) {
    auto reply = run_batch(busy, cancelled, c.request, {}, 1);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().display(), c.reply);
    EXPECT_FALSE(busy.in_progress());
  }
}

}  // namespace
}  // namespace korvane::desktop
