/*
 * Checks how a run request becomes options: the reduction words applied in order, the minimum
 * saving as a fraction, the destinations that are refused, and the queued paths that are not
 * checked. It also checks accept_run's order of steps: taking Busy, clearing the stop, then
 * sharing the stop with the options.
 */
#include "run/run_request.h"

#include <gtest/gtest.h>

namespace korvane::run {
namespace {

using Words = std::vector<std::string>;

// One queued workbook, the given words and destination, and a minimum saving of 0 percent.
RunRequest request_with(Words words, std::string output = "/tmp/out") {
  return RunRequest{{"/tmp/in/Book.xlsx"}, std::move(output), std::move(words), 0};
}

TEST(RunOptionsTest, WordsReplaceOrAddInOrder) {
  struct Case {
    Words words;
    std::vector<TransformId> selected;
  };
  // The words act left to right: none empties the set so only later words count, lossless adds its
  // group, a repeated word adds nothing, and no words select nothing. The stop flag is never set
  // by run_options.
  const std::vector<Case> cases = {
      {{"calc-chain", "none", "shapes"}, {TransformId::Shapes}},
      {{"lossless", "data-model"},
       {TransformId::CalcChain, TransformId::ConditionalFormats, TransformId::UsedRange, TransformId::Shapes,
        TransformId::EmptyStrings, TransformId::UsedRangeAggressive, TransformId::DataModel}},
      {{"shapes", "shapes"}, {TransformId::Shapes}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    auto options = run_options(request_with(c.words));
    ASSERT_TRUE(options.ok()) << options.error().display();
    EXPECT_EQ(std::vector<TransformId>(options->selected.begin(), options->selected.end()), c.selected);
    EXPECT_EQ(options->stop_flag, nullptr);
    EXPECT_EQ(options->output_dir, "/tmp/out");
  }
  // Word matching is case-sensitive: all is accepted, but All fails, and the message names it.
  auto unknown = run_options(request_with({"all", "All"}));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().display(), "Unknown reduction: All");
}

TEST(RunOptionsTest, MinimumSavingIsThePercentOverAHundredUnclamped) {
  for (const double percent : {0.0, 2.0, 150.0, -5.0}) {
    RunRequest request = request_with({"none"});
    request.min_saving_percent = percent;
    // The values compare exactly because the same division by 100.0 is done on both sides.
    EXPECT_EQ(run_options(request)->min_saving_fraction, percent / 100.0);
  }
}

TEST(RunOptionsTest, DestinationsThatWouldTouchTheWrongFilesAreRefused) {
  // The string is built with an explicit length, so the NUL byte and the characters after it stay
  // in it.
  const std::string nul_dest = std::string("/tmp/o\0ut", 9);
  struct Case {
    std::string output;
    std::string queued;
    std::string message;
  };
  // An empty, a relative and a NUL-holding destination are each refused with their own message,
  // whatever the queued paths are.
  const std::vector<Case> cases = {
      {"", "/tmp/in/Book.xlsx", "Choose a destination folder before starting a run."},
      {"out", "/tmp/in/Book.xlsx", "The destination folder must be a full path: out."},
      {"./out/", "/tmp/in/Book.xlsx", "The destination folder must be a full path: ./out/."},
      {nul_dest, "/tmp/in/Book.xlsx", nul_dest + " contains a NUL byte, which no path can hold."},
  };
  for (const Case& c : cases) {
    RunRequest request = request_with({"lossless"}, c.output);
    request.paths = {"/tmp/in/Other.xlsx", c.queued};
    auto options = run_options(request);
    ASSERT_FALSE(options.ok()) << c.message;
    EXPECT_EQ(options.error().display(), c.message);
  }
}

// Such a path is one unusable input among others: the input expansion
// reports it and the run goes on.
TEST(RunOptionsTest, AQueuedPathWithANulByteDoesNotRefuseTheRun) {
  RunRequest request = request_with({"lossless"});
  // The queued paths are a path with an embedded NUL and a path that is only a NUL. run_options
  // checks the destination only, so the request still succeeds.
  request.paths = {"/tmp/in/Other.xlsx", std::string("/tmp/in/a\0b.xlsx", 16), std::string(1, '\0')};
  auto options = run_options(request);
  ASSERT_TRUE(options.ok()) << options.error().display();
}

TEST(AcceptRunTest, ClearsTheStopAndSharesItOnlyOnceTheRunIsAccepted) {
  Busy busy;
  const Cancelled cancelled;
  cancelled.request_stop();  // sent while idle: forgotten by the next run

  // The unknown word fails after Busy was taken, so this also shows that the guard frees Busy on
  // that error path.
  auto refused = accept_run(busy, cancelled, request_with({"no-such-reduction"}));
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(busy.in_progress()) << "a refused request frees Busy";
  EXPECT_TRUE(cancelled.is_set()) << "a refused request leaves the stop alone";

  auto accepted = accept_run(busy, cancelled, request_with({"lossless"}));
  ASSERT_TRUE(accepted.ok()) << accepted.error().display();
  EXPECT_TRUE(busy.in_progress());
  EXPECT_FALSE(cancelled.is_set());
  // The options hold the same shared flag object, so a later stop reaches this run.
  EXPECT_EQ(accepted->options.stop_flag, cancelled.flag());
  EXPECT_EQ(accepted->paths, std::vector<std::filesystem::path>{"/tmp/in/Book.xlsx"});
  EXPECT_FALSE(accepted->options.stopped());

  cancelled.request_stop();  // any stop after acceptance stops this run
  EXPECT_TRUE(accepted->options.stopped());
  // A second request fails at try_start, before the clear, so the stop set for the running run
  // stays set.
  auto second = accept_run(busy, cancelled, request_with({"lossless"}));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().display(), "A run is already in progress.");
  EXPECT_TRUE(cancelled.is_set()) << "a refused second run does not clear the running one's stop";
  // Releasing the guard held in AcceptedRun frees Busy, which is what finish_run does first.
  accepted->busy.release();
  EXPECT_FALSE(busy.in_progress());
}

}  // namespace
}  // namespace korvane::run
