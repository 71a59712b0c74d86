/*
 * Checks the exact file-step text at each stage and the order of the events that emit_progress
 * sends. A recording channel keeps each event's name and payload in the order they arrive.
 */
#include "run/progress_events.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "testing/file_reports.h"

namespace korvane::run {
namespace {

// Copies each name and payload into owned strings, so they can be compared after emit returns.
struct RecordingChannel final : EventChannel {
  std::vector<std::pair<std::string, std::string>> events;
  void emit(std::string_view event, std::string_view payload) override { events.emplace_back(event, payload); }
};

TEST(FileStepTest, StartAndStepPayloads) {
  EXPECT_EQ(FileStep::start("/in/a.xlsx").json(),
            R"({"path":"/in/a.xlsx","fraction":0,"outcome":null,"why":null,"after_bytes":null,"savings":[]})");
  // All the digits of 0.15000000000000002 are kept, so the fraction is written in shortest
  // round-trip form, not at a fixed precision.
  EXPECT_EQ(FileStep::step("/in/a.xlsx", 0.15000000000000002).json(),
            R"({"path":"/in/a.xlsx","fraction":0.15000000000000002,"outcome":null,"why":null,)"
            R"("after_bytes":null,"savings":[]})");
  // Ill-formed bytes in the path become replacement characters, and a NaN fraction becomes null,
  // so the payload is still valid JSON.
  EXPECT_EQ(FileStep::step("/in/\xff\xc3.xlsx", std::numeric_limits<double>::quiet_NaN()).json(),
            R"({"path":"/in/��.xlsx","fraction":null,"outcome":null,"why":null,"after_bytes":null,"savings":[]})");
}

TEST(FileStepTest, DonePayloadsByOutcome) {
  const FileReport shrunk =
      testing::shrunk_report("/in/a.xlsx", 900, 500, {{TransformId::CalcChain, 0}, {TransformId::Shapes, 400}});
  const FileReport unchanged = testing::unchanged_report("/in/b.xlsx", 70, "saving below the threshold");
  const FileReport failed =
      FileReport::failed("/in/c.xlsx", "another queued workbook is already writing this name", StepReason::NameTaken, 9);

  // The CalcChain saving of 0 is missing from the list, and at the end the fraction is null while
  // after_bytes is filled.
  EXPECT_EQ(FileStep::done(shrunk).json(),
            R"({"path":"/in/a.xlsx","fraction":null,"outcome":"shrunk","why":null,"after_bytes":500,)"
            R"("savings":[{"slug":"shapes","bytes":400}]})");
  // The unchanged report carries a message, yet why is null, because why is kept only for a failed
  // outcome.
  EXPECT_EQ(FileStep::done(unchanged).json(),
            R"({"path":"/in/b.xlsx","fraction":null,"outcome":"unchanged","why":null,"after_bytes":70,"savings":[]})");
  EXPECT_EQ(FileStep::done(failed).json(),
            R"({"path":"/in/c.xlsx","fraction":null,"outcome":"failed","why":"name_taken","after_bytes":9,)"
            R"("savings":[]})");
}

TEST(EmitProgressTest, DoneSendsTheFinalStepThenTheBatchProgress) {
  RecordingChannel channel;
  const auto sink = [&channel](const ProgressEvent& event) { emit_progress(channel, event); };
  const FileReport report = FileReport::failed("/in/c.xlsx", "operation cancelled", StepReason::Other, 3);
  sink(StartEvent{"/in/c.xlsx"});
  sink(StepEvent{0.5, "/in/c.xlsx"});
  sink(DoneEvent{2, 5, &report});
  // There are four events: the start, the step, the final step, and then the batch counts with
  // done 2 of 5, which come last.
  ASSERT_EQ(channel.events.size(), 4u);
  EXPECT_EQ(channel.events[0].first, "file-step");
  EXPECT_EQ(channel.events[1].second,
            R"({"path":"/in/c.xlsx","fraction":0.5,"outcome":null,"why":null,"after_bytes":null,"savings":[]})");
  EXPECT_EQ(channel.events[2].first, "file-step");
  EXPECT_EQ(channel.events[2].second,
            R"({"path":"/in/c.xlsx","fraction":null,"outcome":"failed","why":"other","after_bytes":3,"savings":[]})");
  EXPECT_EQ(channel.events[3], (std::pair<std::string, std::string>{"batch-progress", R"({"done":2,"total":5})"}));
}

}  // namespace
}  // namespace korvane::run
