/*
 * Tests ColumnDefinitions in two ways. A table of col sequences is checked against note's answer
 * for each col, in order. A long run of neighbouring single-column cols must end as one stored
 * range.
 */
#include "sheet/column_definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::sheet {
namespace {

TEST(ColumnDefinitions, ReadersAgreeOnlyOnDisjointColsWithNumbersFromColumnOne) {
  // An empty optional, as column_span gives when a col's bounds do not read.
  constexpr std::optional<ColumnSpan> kUnread;
  const struct {
    const char* what;
    std::vector<std::optional<ColumnSpan>> cols;
    // One answer per col in `cols`. In "over a gap between two", 3..5 fills the gap between 1..2
    // and 6..8 without overlapping, and cover joins all three into 1..8. So 2..6 then overlaps and
    // gets false.
    std::vector<bool> agreed;  // note's answer for each, in order
  } cases[] = {
      {"side by side, in order", {ColumnSpan{1, 3}, ColumnSpan{4, 4}, ColumnSpan{5, 9}}, {true, true, true}},
      {"side by side, out of order", {ColumnSpan{5, 9}, ColumnSpan{1, 4}}, {true, true}},
      {"a later col inside an earlier one", {ColumnSpan{1, 4}, ColumnSpan{2, 3}}, {true, false}},
      {"a later col over an earlier one", {ColumnSpan{2, 3}, ColumnSpan{1, 4}}, {true, false}},
      {"sharing the last column", {ColumnSpan{1, 3}, ColumnSpan{3, 5}}, {true, false}},
      {"sharing the first column", {ColumnSpan{3, 5}, ColumnSpan{1, 3}}, {true, false}},
      {"one column twice", {ColumnSpan{7, 7}, ColumnSpan{7, 7}}, {true, false}},
      {"over a gap between two", {ColumnSpan{1, 2}, ColumnSpan{6, 8}, ColumnSpan{3, 5}, ColumnSpan{2, 6}},
       {true, true, true, false}},
      {"both past the last column", {ColumnSpan{16'000, 99'999}, ColumnSpan{16'384, 16'384}}, {true, false}},
      {"from column 0", {ColumnSpan{0, 3}}, {false}},
      {"column 0 alone", {ColumnSpan{0, 0}}, {false}},
      {"starting past the last column", {ColumnSpan{16'385, 16'390}}, {false}},
      {"bounds that do not read", {kUnread}, {false}},
      {"min past max covers nothing", {ColumnSpan{1, 3}, ColumnSpan{3, 2}, ColumnSpan{4, 4}}, {true, true, true}},
  };
  for (const auto& c : cases) {
    // A fresh object per case, so one case's ranges cannot make a later case's cols overlap. In
    // "both past the last column", the first col is cut at the last column, and the second col
    // shares that column.
    ColumnDefinitions definitions;
    std::vector<bool> agreed;
    for (const auto& col : c.cols) agreed.push_back(definitions.note(col));
    EXPECT_EQ(agreed, c.agreed) << c.what;
  }
}

TEST(ColumnDefinitions, NeighbouringColsKeepOneRange) {
  ColumnDefinitions definitions;
  // Each col starts one past the previous range's end. cover joins it because last + 1 >= first,
  // so 1000 notes leave a single range 1..1000.
  for (std::uint32_t column = 1; column <= 1000; ++column) definitions.note(ColumnSpan{column, column});
  EXPECT_EQ(definitions.range_count(), 1u);
}

}  // namespace
}  // namespace korvane::sheet
