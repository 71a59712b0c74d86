/*
 * Tests the used-range reduction, which trims worksheets back to the area they need to keep.
 * figures_of derives three things from one scan: the kept area, the current reach and the styles
 * hoisted per column. plan_sheets turns scans into at most one sheet edit each. planned_extent
 * gives the dimension written after trimming, and estimate turns blank-cell counts into a byte
 * saving. The sheet and full_column helpers set these figures directly, so each case varies one
 * input at a time. The last tests go through the UsedRange and UsedRangeAggressive reductions,
 * where the PlanContext's invisible format set decides whether the plain one plans at all.
 */
#include "transforms/used_range.h"

#include <gtest/gtest.h>

#include "sheet/worksheet_tags.h"
#include "testing/workbook_fixtures.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

using used_range::estimate;
using used_range::figures_of;
using used_range::plan_sheets;
using used_range::planned_extent;

// The All rule carries no formats; the Invisible rule lists formats 0 and 4, the same set the last
// test puts in its PlanContext to get an op whose empty_cells equals kInvisible.
const EmptyCellRule kAll{EmptyCellRule::Kind::All, {}};
const EmptyCellRule kInvisible{EmptyCellRule::Kind::Invisible, {0, 4}};

// A worksheet whose kept area and current reach are given.
SheetScan sheet(Extent keep, Extent current, std::uint64_t blank_cells = 0) {
  SheetScan scan;
  scan.content_extent = keep;
  scan.dimension_extent = current;
  scan.blank_cells = blank_cells;
  return scan;
}

// Fails the test unless exactly one edit was planned; at() and std::get throw on an empty list or
// a non-sheet action, so a wrong plan fails the test instead of reading past the vector.
const SheetOp& only_op(const std::vector<Edit>& edits) {
  EXPECT_EQ(edits.size(), 1u);
  return std::get<Edit::Sheet>(edits.at(0).action).op;
}

// Column tally of a column with a cell of style `filling` in every row:
// `blanks` gives its content-less cells as style -> (count, last row).
ColumnTally full_column(std::uint32_t filling, std::map<std::uint32_t, BlankStyleTally> blanks) {
  ColumnTally tally;
  // 1,048,576 is the number of rows a worksheet can have, so the column has a cell in every row
  // and every one carries `filling`.
  tally.cells = 1'048'576;
  tally.first_style = filling;
  tally.first_style_rows = 1'048'576;
  tally.first_style_last_row = 1'048'576;
  tally.blank_styles = std::move(blanks);
  return tally;
}

TEST(UsedRangePlanTest, RowsAndColumnsAreCutOnlyFarEnoughPastTheKeptArea) {
  struct Case {
    Extent current;
    std::optional<std::uint32_t> last_row, last_col;
  };
  // Kept area: row 10, column 3.
  const Case cases[] = {
      {{25, 6}, std::nullopt, std::nullopt},  // 15 rows, 3 columns past: no edit
      {{26, 6}, 10, std::nullopt},            // 16 rows past
      {{25, 7}, std::nullopt, 3},             // 4 columns past
      {{5, 1}, std::nullopt, std::nullopt},   // current inside the kept area
  };
  // Traced against the kept {10, 3}: {25, 6} is 15 rows and 3 columns past, below both limits; 26
  // rows gives 16 past and cuts rows to 10; 7 columns gives 4 past and cuts columns to 3. So a cut
  // needs more than 15 rows or more than 3 columns past.
  for (const Case& c : cases) {
    SheetScans sheets{{"xl/worksheets/sheet1.xml", sheet({10, 3}, c.current)}};
    const auto edits = plan_sheets(sheets, kAll);
    // With blank_cells 0 here, a case expecting neither cut expects no edit at all.
    if (!c.last_row && !c.last_col) {
      EXPECT_TRUE(edits.empty()) << c.current.last_row << ',' << c.current.last_col;
      continue;
    }
    const SheetOp& op = only_op(edits);
    EXPECT_EQ(op.last_row, c.last_row);
    EXPECT_EQ(op.last_col, c.last_col);
    // The rule passes into the op unchanged, and neither the empty-string nor the merged-formats
    // option is set.
    EXPECT_EQ(op.empty_cells, kAll);
    EXPECT_FALSE(op.drop_empty_strings);
    EXPECT_FALSE(op.merged_formats);
    EXPECT_EQ(edits[0].part, "xl/worksheets/sheet1.xml");
  }
}

TEST(UsedRangePlanTest, KeptAreaCoversAnchoredRangesAndCurrentCoversEveryCell) {
  SheetScan scan;
  scan.content_extent = {10, 2};
  scan.anchored_extent = {30, 1};
  scan.dimension_extent = {20, 2};
  scan.max_row = 60;
  scan.max_col = 9;
  // The kept area takes the larger of the content and anchored extents per axis, {30, 2}; the
  // current reach comes from max_row and max_col, {60, 9}, which exceed the dimension {20, 2}.
  const auto figures = figures_of(scan);
  EXPECT_EQ(figures.keep, (Extent{30, 2}));
  EXPECT_EQ(figures.current, (Extent{60, 9}));
  // rows and cols are how far current lies past keep: 60 - 30 = 30 and 9 - 2 = 7.
  EXPECT_EQ(figures.rows, 30u);
  EXPECT_EQ(figures.cols, 7u);

  scan.max_row = 20;
  EXPECT_EQ(figures_of(scan).rows, 0u);  // kept row 30 past current row 20: never negative
}

TEST(UsedRangePlanTest, BlankCellsInsideTheCurrentAreaStillGetAnEdit) {
  // Both sheets are 2 rows and 1 column past their kept area, too little for a cut; only b.xml has
  // blank cells, so only it gets an edit.
  SheetScans sheets{{"b.xml", sheet({10, 3}, {12, 4}, 5)}, {"a.xml", sheet({10, 3}, {12, 4}, 0)}};
  const auto edits = plan_sheets(sheets, kInvisible);
  const SheetOp& op = only_op(edits);
  EXPECT_EQ(edits[0].part, "b.xml");
  EXPECT_FALSE(op.last_row);
  EXPECT_FALSE(op.last_col);
  EXPECT_EQ(op.empty_cells, kInvisible);
  // No cut: the dimension keeps its current reach.
  EXPECT_EQ(op.dimension, (Dimension{4, 12}));
  // Dimension is column then row, the reverse of Extent, so {4, 12} is the current row 12, column
  // 4; with no cut, dropping empty strings changes nothing either.
  EXPECT_EQ(op.dimension_if_strings_dropped, (Dimension{4, 12}));
}

TEST(UsedRangePlanTest, WorksheetsThatCannotBeTrimmedAreLeftOut) {
  // Tables not folded into the kept area; a cell, or a row, without a usable
  // reference (its place comes from the one before, so nothing may go).
  SheetScan tables = sheet({10, 3}, {5000, 40}, 900);
  tables.tables_unresolved = true;
  SheetScan unreferenced_cell = sheet({10, 3}, {5000, 40}, 900);
  unreferenced_cell.unreferenced_cells = 1;
  SheetScan unreferenced_row = sheet({10, 3}, {5000, 40}, 900);
  unreferenced_row.unreferenced_rows = 1;
  SheetScans sheets{{"xl/worksheets/sheet1.xml", tables},
                    {"xl/worksheets/sheet2.xml", sheet({1, 1}, {100, 1}, 39)},
                    {"xl/worksheets/sheet3.xml", unreferenced_cell},
                    {"xl/worksheets/sheet4.xml", unreferenced_row}};
  // Under either rule only sheet2 is planned: its current {100, 1} is 99 rows past its kept {1,
  // 1}.
  for (const EmptyCellRule& rule : {kAll, kInvisible}) {
    const auto edits = plan_sheets(sheets, rule);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].part, "xl/worksheets/sheet2.xml");
  }
  // Only sheet2's 39 blank cells count, not the 900 of each excluded sheet: 39 × 22 / 20 is 858 /
  // 20, which integer division makes 42.
  EXPECT_EQ(estimate(sheets, 20), 39u * 22 / 20);
}

TEST(UsedRangePlanTest, HoistsTheStyleThatFillsEveryRowOfAColumn) {
  SheetScan scan = sheet({10, 3}, {1'048'576, 5}, 40);
  scan.column_tallies[1] = full_column(3, {{3, {1'048'576, 1'048'576}}});
  scan.column_tallies[2] = full_column(7, {{7, {9, 9}}});
  scan.column_styles.assign(2, 2, 7);  // already the column's style
  scan.column_tallies[3] = full_column(sheet::kUnreadableStyle, {{sheet::kUnreadableStyle, {20, 20}}});
  scan.column_tallies[4] = full_column(6, {{2, {1, 1}}, {6, {5, 5}}});
  scan.column_styles.assign(4, 4, 2);  // another style in the definitions: replaced
  ColumnTally short_column = full_column(3, {{3, {10, 10}}});
  short_column.first_style_rows = 1'048'575;  // a row without a cell of it
  scan.column_tallies[5] = short_column;
  scan.column_tallies[6] = full_column(4, {{5, {10, 10}}});  // no blank of the filling style: nothing gained

  // Column 1 fills with style 3 and has style-3 blanks; column 4 fills with 6, has style-6 blanks
  // and a different defined style. Columns 2, 3, 5 and 6 each fail one condition: style already
  // defined, unreadable style, one row short, no blank of the filling style.
  const std::map<std::uint32_t, std::uint32_t> expected{{1, 3}, {4, 6}};
  EXPECT_EQ(figures_of(scan).hoisted, expected);
  for (const EmptyCellRule& rule : {kAll, kInvisible}) {
    const auto edits = plan_sheets({{"s.xml", scan}}, rule);
    EXPECT_EQ(only_op(edits).hoisted_styles, expected);
  }
}

TEST(UsedRangeExtentTest, InvisibleRuleKeepsWhatStaysVisible) {
  SheetScan scan = sheet({100, 2}, {1'048'576, 30}, 1000);
  scan.last_settings_row = 150;
  // Column 7 is hoisted to style 3, so its style-3 blanks reaching the last row add nothing; only
  // its two style-8 cells, ending at row 500, count.
  scan.column_tallies[7] = full_column(3, {{3, {900, 1'048'576}}, {8, {2, 500}}});
  ColumnTally strings;
  strings.cells = 50;
  strings.blank_styles[0] = {50, 900};
  strings.last_empty_string_row = 900;
  strings.last_visible_blank_row = 0;
  // Column 12 has only empty-string cells of style 0, one of kInvisible's formats, so it adds
  // reach only while empty strings are kept.
  scan.column_tallies[12] = strings;
  ColumnTally painted;
  painted.cells = 3;
  painted.blank_styles[9] = {3, 120};
  painted.last_visible_blank_row = 120;
  // Column 4 reaches only row 120, inside what column 7 already gives, so it changes neither
  // extent below.
  scan.column_tallies[4] = painted;

  const auto figures = figures_of(scan);
  ASSERT_EQ(figures.hoisted.at(7), 3u);
  // Column 7's style-8 cells reach row 500, column 12's empty strings row 900.
  EXPECT_EQ(planned_extent(scan, figures, kInvisible, true), (Dimension{12, 900}));
  // With empty strings dropped, column 12 falls away and column 7 sets both bounds: column 7, row
  // 500.
  EXPECT_EQ(planned_extent(scan, figures, kInvisible, false), (Dimension{7, 500}));
  // Every blank cell past the kept area goes: rows with settings still stay.
  EXPECT_EQ(planned_extent(scan, figures, kAll, true), (Dimension{2, 150}));
  EXPECT_EQ(planned_extent(scan, figures, kAll, false), (Dimension{2, 150}));

  const auto edits = plan_sheets({{"s.xml", scan}}, kInvisible);
  const SheetOp& op = only_op(edits);
  // The op still cuts cells back to the kept row 100 and column 2, while its two dimensions record
  // the planned extents with and without empty strings.
  EXPECT_EQ(op.last_row, 100u);
  EXPECT_EQ(op.last_col, 2u);
  EXPECT_EQ(op.dimension, (Dimension{12, 900}));
  EXPECT_EQ(op.dimension_if_strings_dropped, (Dimension{7, 500}));
}

TEST(UsedRangeExtentTest, HoistedStyleAloneAddsNothing) {
  SheetScan scan = sheet({100, 2}, {1'048'576, 30}, 1000);
  scan.column_tallies[7] = full_column(3, {{3, {1000, 1'048'576}}});
  scan.column_tallies[7].last_visible_blank_row = 1'048'576;  // before the hoist it did not match
  const auto figures = figures_of(scan);
  // A hoisted column's reach comes from its blanks of other styles, not from
  // last_visible_blank_row, so with only style-3 blanks the extent stays at the kept column 2, row
  // 100.
  EXPECT_EQ(planned_extent(scan, figures, kInvisible, true), (Dimension{2, 100}));
}

TEST(UsedRangeEstimateTest, TwentyTwoBytesAPerBlankCellOverTheDivisor) {
  SheetScans sheets{{"xl/worksheets/sheet1.xml", sheet({1, 1}, {2000, 1}, 1000)},
                    {"xl/worksheets/sheet2.xml", sheet({1, 1}, {1, 1}, 39)}};
  // 1000 × 22 / 40 is 550 and 39 × 22 / 40 is 21; sheet2 gets no edit, since its current equals
  // its kept area, yet its blanks still count.
  EXPECT_EQ(estimate(sheets, 40), 571u);  // 550 + 21
  EXPECT_EQ(estimate(sheets, 20), 1142u);
  sheets["xl/worksheets/sheet3.xml"] = sheet({1, 1}, {1, 1}, ~std::uint64_t{0});
  // A blank count at the uint64 maximum makes the total stop at that maximum instead of wrapping.
  EXPECT_EQ(estimate(sheets, 1), ~std::uint64_t{0});

  // Through the reductions, including the worksheet that gets no edit.
  const SourceWorkbook workbook = korvane::testing::workbook_with({});
  const PartMap parts;
  const Limits limits;
  sheets.erase("xl/worksheets/sheet3.xml");
  const styles::FormatSet invisible{0};
  const PlanContext context{workbook, parts, limits, sheets, invisible};
  const UsedRange used_range;
  const UsedRangeAggressive aggressive;
  // UsedRange gives the divisor-40 figure and UsedRangeAggressive the divisor-20 one; with an
  // empty plan the aggressive one estimates 0.
  EXPECT_EQ(used_range.estimated_rewrite_savings(context, *used_range.plan(context)), 571u);
  EXPECT_EQ(aggressive.estimated_rewrite_savings(context, *aggressive.plan(context)), 1142u);
  EXPECT_EQ(aggressive.estimated_rewrite_savings(context, {}), 0u);
}

TEST(UsedRangeReductionTest, WithoutInvisibleFormatsOnlyTheAggressiveOnePlans) {
  const SourceWorkbook workbook = korvane::testing::workbook_with({});
  const PartMap parts;
  const Limits limits;
  const SheetScans sheets{{"xl/worksheets/sheet1.xml", sheet({10, 3}, {5000, 3}, 4990)}};
  const styles::FormatSet none;
  const PlanContext context{workbook, parts, limits, sheets, none};
  const auto plain = UsedRange().plan(context);
  ASSERT_TRUE(plain.ok());
  // With no invisible formats the plain reduction plans and estimates nothing, though the sheet is
  // 4,990 rows past its kept area; the aggressive one still cuts to row 10.
  EXPECT_TRUE(plain->empty());
  EXPECT_EQ(UsedRange().estimated_rewrite_savings(context, *plain), 0u);
  const auto aggressive = UsedRangeAggressive().plan(context);
  ASSERT_TRUE(aggressive.ok());
  EXPECT_EQ(only_op(*aggressive).last_row, 10u);

  const styles::FormatSet invisible{0, 4};
  const PlanContext with_invisible{workbook, parts, limits, sheets, invisible};
  // Given formats 0 and 4, the plain reduction plans with the Invisible rule over exactly that
  // set.
  EXPECT_EQ(only_op(*UsedRange().plan(with_invisible)).empty_cells, kInvisible);
}

}  // namespace
}  // namespace korvane::transforms
