/*
 * Checks FormatSet's counting, membership, ordering, union and equality through small literal
 * sets.
 */
#include "styles/format_set.h"

#include <gtest/gtest.h>

namespace korvane::styles {
namespace {

TEST(FormatSetTest, HoldsEachFormatOnce) {
  // The repeated 5 is counted once, so size is 2.
  FormatSet set{5, 0, 5};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(0));
  EXPECT_TRUE(set.contains(5));
  EXPECT_FALSE(set.contains(4));
  EXPECT_FALSE(set.contains(6));           // past the largest
  EXPECT_FALSE(set.contains(4294967295u));  // an unreadable style names no format
  EXPECT_EQ(set.formats(), (std::vector<std::uint32_t>{0, 5}));
  EXPECT_TRUE(FormatSet().empty());
}

TEST(FormatSetTest, MergeIsTheUnionAndEqualityIgnoresTheOrderOfInserts) {
  FormatSet a{1, 7};
  a.merge(FormatSet{2, 7, 30});
  // Both bit vectors end at 30, the largest, so they compare equal whatever the insert order.
  EXPECT_EQ(a, (FormatSet{30, 7, 2, 1}));
  EXPECT_EQ(a.size(), 4u);
  FormatSet b{3};
  // Merging an empty set leaves the bits and count unchanged.
  b.merge(FormatSet{});
  EXPECT_EQ(b, FormatSet{3});
  EXPECT_NE(b, (FormatSet{3, 4}));
}

}  // namespace
}  // namespace korvane::styles
