/*
 * Checks ColumnStyles through whole sequences of assignments. The resulting range maps are
 * compared exactly, including splits, swallowing, joins and kept gaps. Single-column lookups cover
 * both styled and unstyled columns. A long stress loop checks that the map stays bounded.
 */
#include "sheet/column_styles.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace korvane {
namespace {

using Ranges = ColumnStyles::Ranges;

struct Assignment {
  std::uint32_t first, last, style;
};

// Applies the assignments in order to an empty ColumnStyles. Later entries override earlier ones.
ColumnStyles assigned(const std::vector<Assignment>& assignments) {
  ColumnStyles styles;
  for (const Assignment& a : assignments) styles.assign(a.first, a.last, a.style);
  return styles;
}

// Each case lists the exact map expected, first column to {last, style}. Ranges that touch and
// share a style must show up already joined.
TEST(ColumnStyles, LaterDefinitionsReplaceWhatTheyCover) {
  const struct {
    std::vector<Assignment> assignments;
    Ranges ranges;
  } cases[] = {
      {{{1, 10, 1}, {4, 6, 2}}, {{1, {3, 1}}, {4, {6, 2}}, {7, {10, 1}}}},  // split in three
      {{{4, 6, 2}, {1, 10, 1}}, {{1, {10, 1}}}},                            // swallowed
      {{{1, 5, 1}, {6, 9, 1}}, {{1, {9, 1}}}},                              // neighbours of one style join
      {{{1, 5, 1}, {7, 9, 1}}, {{1, {5, 1}}, {7, {9, 1}}}},                 // a gap stays
      {{{1, 5, 1}, {5, 9, 2}, {3, 6, 3}}, {{1, {2, 1}}, {3, {6, 3}}, {7, {9, 2}}}},
      {{{1, 3, 1}, {5, 7, 1}, {4, 4, 1}}, {{1, {7, 1}}}},                   // a hole filled joins both sides
      {{{2, 2, 1}, {1, 1, 2}, {3, 3, 2}, {2, 2, 2}}, {{1, {3, 2}}}},
      {{{1, 16384, 1}, {1, 16384, 1}}, {{1, {16384, 1}}}},
      {{{16384, 16384, 7}, {1, 16383, 7}}, {{1, {16384, 7}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(assigned(c.assignments).ranges(), c.ranges);
}

TEST(ColumnStyles, StyleOfAColumn) {
  // After these assignments the map is 2:{2,5}, 3:{3,6}, 4:{4,5}, 10:{10,0}. Column 3 reads 6,
  // columns 2 and 4 keep 5, and column 0 falls before every range, so it is absent.
  const ColumnStyles styles = assigned({{2, 4, 5}, {10, 10, 0}, {3, 3, 6}});
  const std::vector<std::tuple<std::uint32_t, std::optional<std::uint32_t>>> lookups = {
      {1, std::nullopt}, {2, 5}, {3, 6}, {4, 5}, {5, std::nullopt}, {10, 0}, {11, std::nullopt}, {0, std::nullopt}};
  for (const auto& [column, style] : lookups) EXPECT_EQ(styles.style_of(column), style) << column;
}

TEST(ColumnStyles, ManyWideDefinitionsStaySmall) {
  ColumnStyles styles;
  // The ranges stay disjoint over columns 1..16384, so there can never be more ranges than
  // columns. The last pass, with i = 99999, assigns 5..16380 with style 99999 % 3, which is 0.
  // That range holds column 100.
  for (std::uint32_t i = 0; i < 100'000; ++i) styles.assign(1 + i % 7, 16'384 - i % 5, i % 3);
  EXPECT_LE(styles.range_count(), 16'384u);
  EXPECT_EQ(styles.style_of(100), 99'999u % 3);
}

}  // namespace
}  // namespace korvane
