/*
 * Pins the default resource limits and run options, the two ways stopped() becomes true, and the
 * order in which reserve_metadata checks a part's size, overflow and the running total. The
 * reserve_metadata cases also pin which refusals leave the total as it was and which keep the sum.
 */
#include "engine/options.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(LimitsTest, Defaults) {
  const Limits limits;
  EXPECT_EQ(limits.input_bytes, 536870912u);
  EXPECT_EQ(limits.output_bytes, 553648128u);
  EXPECT_EQ(limits.entries, 10000u);
  EXPECT_EQ(limits.central_directory_bytes, 16777216u);
  EXPECT_EQ(limits.member_bytes, 1073741824u);
  EXPECT_EQ(limits.total_bytes, 2147483648u);
  EXPECT_EQ(limits.metadata_part_bytes, 8388608u);
  EXPECT_EQ(limits.total_metadata_bytes, 33554432u);
  EXPECT_EQ(limits.drawing_part_bytes, 67108864u);
  EXPECT_EQ(limits.total_drawing_bytes, 268435456u);
  EXPECT_EQ(limits.workbook_part_bytes, 67108864u);
  EXPECT_EQ(limits.workbook_xml_events, 4000000u);
  EXPECT_EQ(limits.xml_depth, 64u);
  EXPECT_EQ(limits.metadata_xml_events, 500000u);
  EXPECT_EQ(limits.relationships, 50000u);
  EXPECT_EQ(limits.held_bytes, 100663296u);
  EXPECT_EQ(limits.memory_bytes, 117440512u);
  // With all seventeen defaults checked above, this size check fails when a field is added to
  // Limits, so the new field's default gets pinned here too.
  EXPECT_EQ(sizeof(Limits), 17 * sizeof(std::uint64_t));
}

TEST(BatchOptionsTest, Defaults) {
  const BatchOptions options("/tmp/out");
  EXPECT_EQ(options.output_dir, "/tmp/out");
  EXPECT_FALSE(options.deadline.has_value());
  EXPECT_EQ(options.selected, TransformSet::lossless());
  EXPECT_EQ(options.min_saving_fraction, 0.02);
  EXPECT_EQ(options.stop_flag, nullptr);
  // No deadline and a null stop flag read as not stopped.
  EXPECT_FALSE(options.stopped());
}

TEST(BatchOptionsTest, StoppedByFlagOrDeadline) {
  BatchOptions options("/tmp/out");
  options.stop_flag = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(options.stopped());
  options.stop_flag->store(true);
  EXPECT_TRUE(options.stopped());

  // The flag is cleared so that the next check sees only the deadline.
  options.stop_flag->store(false);
  options.deadline = BatchOptions::Clock::now() - std::chrono::seconds(1);
  // A deadline one second in the past stops the run even with the flag false.
  EXPECT_TRUE(options.stopped());
  options.deadline = BatchOptions::Clock::now() + std::chrono::hours(1);
  // An hour ahead, the deadline no longer stops it.
  EXPECT_FALSE(options.stopped());
}

TEST(ReserveMetadataTest, OrderOfChecks) {
  Limits limits;
  std::uint64_t total = 0;

  // A part of exactly the ceiling passes.
  EXPECT_TRUE(engine::reserve_metadata(limits.metadata_part_bytes, total, limits).ok());
  EXPECT_EQ(total, limits.metadata_part_bytes);

  // Too large a part fails first and leaves the total alone.
  Status status = engine::reserve_metadata(limits.metadata_part_bytes + 1, total, limits);
  EXPECT_EQ(status.error().display(), "resource limit exceeded: metadata part bytes");
  EXPECT_EQ(total, limits.metadata_part_bytes);

  // The total may end exactly at its ceiling; one more byte fails and keeps the sum.
  total = limits.total_metadata_bytes - 10;
  EXPECT_TRUE(engine::reserve_metadata(10, total, limits).ok());
  status = engine::reserve_metadata(1, total, limits);
  EXPECT_EQ(status.error().display(), "resource limit exceeded: total metadata bytes");
  EXPECT_EQ(total, limits.total_metadata_bytes + 1);

  // Overflow is checked after the part size and leaves the total alone.
  total = UINT64_MAX - 5;
  // UINT64_MAX - 5 plus 6 would wrap round to 0, so this is reported as an overflow rather than
  // taken as a small total.
  status = engine::reserve_metadata(6, total, limits);
  EXPECT_EQ(status.error().display(), "resource limit exceeded: metadata size overflow");
  EXPECT_EQ(total, UINT64_MAX - 5);
  status = engine::reserve_metadata(limits.metadata_part_bytes + 1, total, limits);
  EXPECT_EQ(status.error().display(), "resource limit exceeded: metadata part bytes");
}

}  // namespace
}  // namespace korvane
