/*
 * Checks which worksheets the empty-strings reduction plans a sheet edit for, judged from scan
 * counts alone, and that it estimates no rewrite savings.
 */
#include <gtest/gtest.h>

#include "testing/workbook_fixtures.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

// Sheets 1 to 5 each hold one blank cell with a value. Sheet 4 drops out for an unreferenced cell,
// sheet 5 for unreferenced rows, and sheet 6 for holding no value despite its blank cells.
// Conditional-format priorities on sheet 2 block nothing.
TEST(EmptyStringsTest, EveryWorksheetWithEmptyValuesWhoseCellsAllHaveReferences) {
  SheetScans sheets;
  for (int i = 1; i <= 5; ++i) sheets["xl/worksheets/sheet" + std::to_string(i) + ".xml"].empty_value_cells = 1;
  sheets["xl/worksheets/sheet1.xml"].blank_cells = 40;
  sheets["xl/worksheets/sheet2.xml"].cf_priorities = {1};
  sheets["xl/worksheets/sheet4.xml"].unreferenced_cells = 1;
  sheets["xl/worksheets/sheet5.xml"].unreferenced_rows = 2;
  sheets["xl/worksheets/sheet6.xml"].blank_cells = 40;  // none holds a value
  const auto workbook = korvane::testing::workbook_with({});
  const PartMap parts;
  const Limits limits;
  const styles::FormatSet invisible{0};
  const PlanContext context{workbook, parts, limits, sheets, invisible};
  const EmptyStrings reduction;
  const auto edits = reduction.plan(context);
  ASSERT_TRUE(edits.ok());
  ASSERT_EQ(edits->size(), 3u);
  SheetOp expected;
  expected.drop_empty_strings = true;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*edits)[i].part, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    // With no parts held, the op's roles equal the defaults, so it equals an op that only sets
    // drop_empty_strings.
    EXPECT_EQ(std::get<Edit::Sheet>((*edits)[i].action).op, expected);
  }
  EXPECT_EQ(reduction.estimated_rewrite_savings(context, *edits), 0u);
}

}  // namespace
}  // namespace korvane::transforms
