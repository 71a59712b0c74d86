/*
 * Checks the run shapes that insertions form, compares IndexSet with std::set on random inserts,
 * and tests that equality ignores insertion order.
 */
#include "sheet/index_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace korvane {
namespace {

TEST(IndexSet, RunsJoinAndSplitNever) {
  const struct {
    std::vector<std::uint32_t> inserted;
    IndexSet::Runs runs;
  } cases[] = {
      {{}, {}},
      {{3, 4, 5}, {{3, 5}}},
      {{5, 4, 3}, {{3, 5}}},
      {{1, 3, 2}, {{1, 3}}},  // the gap filled joins both sides
      {{1, 3, 3, 1}, {{1, 1}, {3, 3}}},
      {{0, 4294967295u, 4294967294u}, {{0, 0}, {4294967294u, 4294967295u}}},
  };
  for (const auto& c : cases) {
    IndexSet set;
    for (const std::uint32_t index : c.inserted) set.insert(index);
    EXPECT_EQ(set.runs(), c.runs);
  }
}

// Seed 7 makes the sequence repeatable, and 2000 draws from 0 to 300 force many duplicates and
// joins; each insert's result and the size must match std::set.
TEST(IndexSet, AgreesWithAnOrderedSet) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> index(0, 300);
  IndexSet set;
  std::set<std::uint32_t> expected;
  for (int i = 0; i < 2'000; ++i) {
    const std::uint32_t value = index(random);
    EXPECT_EQ(set.insert(value), expected.insert(value).second);
    ASSERT_EQ(set.size(), expected.size());
  }
  // Value 301 is never drawn, so the check includes a miss past the last run.
  for (std::uint32_t value = 0; value <= 301; ++value) EXPECT_EQ(set.contains(value), expected.contains(value));
  std::uint64_t covered = 0;
  std::uint32_t previous_last = 0;
  bool first = true;
  // Each run must be non-empty and separated from the previous run by a gap, and the run lengths
  // must sum to size().
  for (const auto& [start, last] : set.runs()) {
    EXPECT_LE(start, last);
    if (!first) {
      EXPECT_GT(start, previous_last + 1);  // runs never touch
    }
    covered += last - start + 1;
    previous_last = last;
    first = false;
  }
  EXPECT_EQ(covered, set.size());
}

// Defaulted equality compares runs and size; since insert joins touching runs, the same indexes
// give the same runs in any insertion order.
TEST(IndexSet, EqualWhateverTheOrderOfInsertion) {
  IndexSet backwards;
  for (std::uint32_t index = 9; index > 0; --index) backwards.insert(index);
  EXPECT_EQ(backwards, (IndexSet{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NE(backwards, (IndexSet{1, 2, 3}));
}

}  // namespace
}  // namespace korvane
