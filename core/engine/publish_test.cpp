/*
 * Drives publish_or_keep through each of its outcomes with a real temporary candidate in a scratch
 * folder. Each case checks the report and then what the folder holds: the listing shows whether
 * the candidate was removed or published, and the published file's size shows whose bytes took the
 * name.
 */
#include "engine/publish.h"

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include "testing/scratch_dir.h"

namespace korvane::engine {
namespace {

using korvane::testing::ScratchDir;

struct Case {
  ScratchDir dir;
  BatchOptions options{dir.path()};
  std::filesystem::path destination = dir / "book.xlsx";

  // The candidate is local to this call, so by the time the report comes back it has been either
  // published or removed. The one saving of 7 bytes survives only in a shrunk report.
  FileReport decide(std::uint64_t source_length, std::uint64_t candidate_length, std::uint64_t size) {
    auto candidate = TempFile::create_in(dir.path());
    EXPECT_TRUE(candidate.ok());
    const std::string bytes(candidate_length, 'x');
    EXPECT_EQ(::write(candidate->file().fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    return publish_or_keep("/in/book.xlsx", destination, *candidate, options, size,
                           {source_length, candidate_length, {{TransformId::CalcChain, 7}}});
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename());
    }
    return names;
  }
};

TEST(PublishTest, KeepsTheSourceWhenNotWorthIt) {
  struct Row {
    std::uint64_t source, candidate, size;
    double threshold;
    const char* reason;
  };
  // On 100 bytes, a 1-byte saving is 0.01, under 0.02. With size 0 the divisor becomes 1, so the
  // saving is 1.0, still under 2.0.
  const Row rows[] = {
      {100, 100, 100, 0.0, "already as small as this engine can make it"},
      {100, 120, 100, 0.0, "already as small as this engine can make it"},
      {100, 99, 100, 0.02, "saving below the threshold"},
      {100, 99, 0, 2.0, "saving below the threshold"},  // size 0 divides by 1
  };
  for (const Row& row : rows) {
    Case c;
    c.options.min_saving_fraction = row.threshold;
    const FileReport report = c.decide(row.source, row.candidate, row.size);
    EXPECT_EQ(report.outcome.name(), "unchanged");
    EXPECT_EQ(report.outcome.text, row.reason);
    EXPECT_EQ(report.before_bytes, row.size);
    EXPECT_EQ(report.after_bytes, row.size);
    EXPECT_TRUE(report.savings.empty());
    EXPECT_TRUE(c.files().empty()) << "the candidate is removed";
  }
}

TEST(PublishTest, PublishesASmallerCandidate) {
  Case c;
  // A NaN threshold compares false, so it never holds the candidate back. A size of 0 is reported
  // as given, not replaced by the source length.
  c.options.min_saving_fraction = std::nan("");
  const FileReport report = c.decide(100, 60, 0);
  EXPECT_EQ(report.outcome.name(), "shrunk");
  EXPECT_EQ(report.before_bytes, 0u);
  EXPECT_EQ(report.after_bytes, 60u);
  EXPECT_EQ(report.savings.size(), 1u);
  EXPECT_EQ(c.files(), std::vector<std::string>{"book.xlsx"});
  EXPECT_EQ(std::filesystem::file_size(c.destination), 60u);
}

TEST(PublishTest, AStopAfterTheChecksPublishesNothing) {
  Case c;
  // Every other input favours publishing, so only the stop flag can account for the failure.
  c.options.stop_flag = std::make_shared<std::atomic<bool>>(true);
  const FileReport report = c.decide(100, 60, 100);
  EXPECT_EQ(report.outcome.text, "the run was stopped before this file was written; nothing was published");
  EXPECT_EQ(report.outcome.why, StepReason::Stopped);
  EXPECT_TRUE(c.files().empty());
}

TEST(PublishTest, NeverOverwrites) {
  Case c;
  const auto existing = c.dir.write("book.xlsx", "mine");
  const FileReport report = c.decide(100, 60, 100);
  EXPECT_EQ(report.outcome.why, StepReason::DestinationTaken);
  // The persist error's own text is kept in parentheses after the destination's displayed path.
  EXPECT_EQ(report.outcome.text, existing.string() +
                                     " is already there. Nothing was overwritten. (failed to persist temporary file: "
                                     "File exists (os error 17))");
  EXPECT_EQ(ScratchDir::read(existing), "mine");
  EXPECT_EQ(c.files(), std::vector<std::string>{"book.xlsx"});
}

TEST(PublishTest, OtherPublishingFailuresAreNotANameClash) {
  Case c;
  // A missing folder makes persist fail with an error other than EEXIST, which must not be
  // reported as a taken name.
  c.destination = c.dir / "gone" / "book.xlsx";
  const FileReport report = c.decide(100, 60, 100);
  EXPECT_EQ(report.outcome.why, StepReason::Other);
  EXPECT_TRUE(report.outcome.text.starts_with("failed to persist temporary file: No such file or directory"))
      << report.outcome.text;
}

}  // namespace
}  // namespace korvane::engine
