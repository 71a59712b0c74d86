/*
 * Tests of SheetOp::merge: larger bounds, the All rule winning on either side, first-set values
 * kept, later styles replacing earlier ones per column, and roles joined.
 */
#include <gtest/gtest.h>

#include "sheet/sheet_op.h"

namespace korvane {
namespace {

TEST(SheetOpMergeTest, RowsAndEmptyCellRules) {
  SheetOp self;
  self.last_row = 25;
  SheetOp other;
  other.last_row = 40;
  other.empty_cells = EmptyCellRule{EmptyCellRule::Kind::Invisible, {3, 4}};
  self.merge(other);
  // 40 is the larger of 25 and 40; last_col stays unset, since neither side set it.
  EXPECT_EQ(self.last_row, 40u);
  EXPECT_EQ(self.last_col, std::nullopt);
  // self had no rule, so it takes other's Invisible rule.
  EXPECT_EQ(self.empty_cells, other.empty_cells);

  // The All rule wins with what it keeps, on either side of the merge.
  SheetOp all;
  all.empty_cells = EmptyCellRule{EmptyCellRule::Kind::All, {0, 1}};
  self.merge(all);
  EXPECT_EQ(self.empty_cells, all.empty_cells);
  SheetOp all_first = all;
  all_first.merge(other);
  EXPECT_EQ(all_first.empty_cells, all.empty_cells);

  SheetOp invisible;
  invisible.empty_cells = EmptyCellRule{EmptyCellRule::Kind::Invisible, {9}};
  SheetOp keeps = invisible;
  SheetOp later;
  later.empty_cells = EmptyCellRule{EmptyCellRule::Kind::Invisible, {1}};
  keeps.merge(later);
  // Of two Invisible rules, the first one's formats are kept.
  EXPECT_EQ(keeps.empty_cells->invisible, (styles::FormatSet{9}));
}

TEST(SheetOpMergeTest, DimensionsStylesAndEmptyStrings) {
  SheetOp self;
  self.hoisted_styles = {{3, 7}, {5, 2}};
  self.dimension = Dimension{4, 10};
  self.dimension_if_strings_dropped = Dimension{3, 8};
  SheetOp other;
  other.hoisted_styles = {{5, 9}, {6, 1}};
  other.drop_empty_strings = true;
  other.dimension = Dimension{99, 99};
  self.merge(other);
  // Column 5 takes other's style 9; columns that only one side hoists keep their styles.
  EXPECT_EQ(self.hoisted_styles, (std::map<std::uint32_t, std::uint32_t>{{3, 7}, {5, 9}, {6, 1}}));
  EXPECT_TRUE(self.drop_empty_strings);
  // other's {99, 99} is ignored because self already had a dimension, and the dropped-strings
  // dimension replaces it once other drops empty strings.
  EXPECT_EQ(self.dimension, (Dimension{3, 8}));
}

TEST(SheetOpMergeTest, CellRolesOfEitherSideStay) {
  SheetOp self;
  self.roles.centred = {2};
  SheetOp other;
  other.roles = CellRoles{{2, 5}, {{3, 1}}};
  self.merge(other);
  // other's roles combine with self's; format 0 stays all true because both sides keep the
  // defaults.
  EXPECT_EQ(self.roles, (CellRoles{{2, 5}, {{3, 1}}}));
}

}  // namespace
}  // namespace korvane
