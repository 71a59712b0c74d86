/*
 * Checks how a progress report is weighed into a fraction of the file, when FileProgress sends a
 * step and when it answers stop, that its sink runs outside the workbook's memory account, and the
 * shape and names of file reports. The fraction is a stage's base plus its weight times done over
 * total, with that share capped at one.
 */
#include "engine/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocabulary/memory_account.h"

namespace korvane {
namespace {

// Records each step's fraction. The sink captures this, so a Recorder must stay where it was
// built, since a copy's sink would still fill the original; std::get also throws on any event that
// is not a step.
struct Recorder {
  std::vector<double> fractions;
  EventSink sink = [this](const ProgressEvent& event) {
    const auto& step = std::get<StepEvent>(event);
    EXPECT_EQ(step.path, "/in/book.xlsx");
    fractions.push_back(step.fraction);
  };
};

TEST(ProgressFractionTest, StageBasesAndWeights) {
  struct Case {
    Stage stage;
    std::uint64_t done, total;
    double fraction;
  };
  const Case cases[] = {
      {Stage::Structure, 0, 0, 0.0},
      {Stage::Structure, 1, 2, 0.025},
      {Stage::Reading, 10, 0, 0.05},                    // total 0 counts as done 0
      {Stage::Reading, 5, 5, 0.15000000000000002},      // the f64 sum of 0.05 and 0.1
      {Stage::Writing, 0, 0, 0.15},
      {Stage::Writing, 7, 7, 0.85},
      {Stage::Writing, 900, 7, 0.85},                   // done past total counts as 1
      {Stage::Verifying, 3, 3, 1.0},
  };
  for (const Case& c : cases) {
    // With bases 0, 0.05, 0.15, 0.85 and weights 0.05, 0.1, 0.7, 0.15, Structure 1 of 2 gives 0 +
    // 0.05 times 0.5 = 0.025 and Writing 7 of 7 gives 0.15 + 0.7 = 0.85; the comparison is exact,
    // so the table holds the double sums.
    EXPECT_EQ(progress_fraction({std::nullopt, c.done, c.total, c.stage}), c.fraction)
        << int(c.stage) << " " << c.done << "/" << c.total;
  }
}

TEST(FileProgressTest, SendsOnlyWhenTheWholePercentRises) {
  Recorder recorder;
  const BatchOptions options("/out");
  FileProgress progress(options, recorder.sink, "/in/book.xlsx");

  // Zero percent is not above the starting last percent of 0, so no step is sent.
  EXPECT_TRUE(report_file_progress(progress, {std::nullopt, 0, 0, Stage::Structure}));  // 0 %: nothing
  EXPECT_TRUE(report_file_progress(progress, {"a", 0, 0, Stage::Reading}));            // 5 %
  // 0.05 + 0.1 times 1/1000 is 5.01 percent, whose whole part is still 5.
  EXPECT_TRUE(report_file_progress(progress, {"a", 1, 1000, Stage::Reading}));         // still 5 %
  EXPECT_TRUE(report_file_progress(progress, {"a", 5, 5, Stage::Reading}));            // 15 %
  // A lower percent sends nothing and leaves the last percent at 15.
  EXPECT_TRUE(report_file_progress(progress, {"b", 0, 0, Stage::Reading}));            // back to 5 %: nothing
  EXPECT_TRUE(report_file_progress(progress, {"b", 1, 1, Stage::Writing}));            // 85 %
  EXPECT_TRUE(report_file_progress(progress, {"b", 1, 1, Stage::Verifying}));          // 100 %

  EXPECT_EQ(recorder.fractions, (std::vector<double>{0.05, 0.15000000000000002, 0.85, 1.0}));
  EXPECT_EQ(progress.last_percent(), 100);
}

TEST(FileProgressTest, AnswersStopAfterSendingTheStep) {
  Recorder recorder;
  BatchOptions options("/out");
  options.stop_flag = std::make_shared<std::atomic<bool>>(false);
  FileProgress progress(options, recorder.sink, "/in/book.xlsx");

  EXPECT_TRUE(progress({std::nullopt, 0, 0, Stage::Reading}));
  options.stop_flag->store(true);
  // Writing at 0 of 0 is 15 percent, so the step goes out before the stop flag is read, and the
  // answer is still false.
  EXPECT_FALSE(progress({std::nullopt, 0, 0, Stage::Writing}));
  // Same percent: no second step, still false.
  EXPECT_FALSE(progress({std::nullopt, 0, 0, Stage::Writing}));
  EXPECT_EQ(recorder.fractions, (std::vector<double>{0.05, 0.15}));
  EXPECT_TRUE(progress.stopped());
}

// Steps leave from inside the workbook's handling, but the sink is the front
// end's: its memory is never charged to the workbook, nor refused when the
// workbook's account is full.
TEST(FileProgressTest, TheSinkRunsWithNoAccountCurrent) {
  const BatchOptions options("/out");
  std::vector<const MemoryAccount*> accounts_seen;
  std::string kept;
  const EventSink sink = [&](const ProgressEvent& event) {
    accounts_seen.push_back(current_memory_account());
    // A string of more than 4096 bytes makes the sink allocate, which the zero-limit account would
    // refuse if it were current.
    kept = std::string(4096, 'x') + std::get<StepEvent>(event).path.string();
  };
  FileProgress progress(options, sink, "/in/a workbook with a name too long to be stored inline.xlsx");
  MemoryAccount full(0);  // refuses every charge
  {
    const ChargedScope workbook(full);
    // Reading 1 of 1 is 15 percent, above 0, so the sink runs once.
    EXPECT_TRUE(progress({std::nullopt, 1, 1, Stage::Reading}));
    EXPECT_EQ(current_memory_account(), &full) << "the workbook's account is current again after the sink";
  }
  EXPECT_EQ(accounts_seen, (std::vector<const MemoryAccount*>{nullptr}));
  EXPECT_EQ(full.charges(), 0u);
}

TEST(FileReportTest, FailedReportShape) {
  // A failed report gives the same size before and after, so it shows no saving.
  const FileReport report = FileReport::failed("/in/a.xlsx", "operation cancelled", StepReason::Other, 1234);
  EXPECT_EQ(report.before_bytes, 1234u);
  EXPECT_EQ(report.after_bytes, 1234u);
  EXPECT_TRUE(report.savings.empty());
  EXPECT_EQ(report.outcome.name(), "failed");
  EXPECT_EQ(report.outcome.text, "operation cancelled");
  EXPECT_EQ(step_reason_name(report.outcome.why), "other");
}

TEST(FileReportTest, Names) {
  EXPECT_EQ(step_reason_name(StepReason::DestinationTaken), "destination_taken");
  EXPECT_EQ(step_reason_name(StepReason::NameTaken), "name_taken");
  EXPECT_EQ(step_reason_name(StepReason::Stopped), "stopped");
  EXPECT_EQ(step_reason_name(StepReason::Other), "other");
  EXPECT_EQ(Outcome::shrunk().name(), "shrunk");
  EXPECT_EQ(Outcome::unchanged("r").name(), "unchanged");
}

}  // namespace
}  // namespace korvane
