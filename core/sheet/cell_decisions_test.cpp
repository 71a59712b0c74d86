#include "sheet/cell_decisions.h"

#include <gtest/gtest.h>

#include <limits>

#include "sheet/worksheet_tags.h"
#include "testing/worksheet_runs.h"

namespace korvane::sheet {
namespace {

EmptyCellRule invisible(styles::FormatSet formats) {
  return EmptyCellRule{EmptyCellRule::Kind::Invisible, std::move(formats)};
}
EmptyCellRule all() { return EmptyCellRule{EmptyCellRule::Kind::All, {}}; }

// Limits without an empty-cell rule. (Not an optional rule parameter: g++ 12
// takes a moved-from empty optional's set for uninitialised at -O2.)
SheetOp limits(std::uint32_t last_row, std::uint32_t last_col) {
  SheetOp op;
  if (last_row != 0) op.last_row = last_row;  // 0: no limit
  if (last_col != 0) op.last_col = last_col;
  return op;
}
SheetOp limits(EmptyCellRule rule, std::uint32_t last_row, std::uint32_t last_col) {
  SheetOp op = limits(last_row, last_col);
  op.empty_cells = std::move(rule);
  return op;
}

TEST(RowMayGo, OnlyBarePastTheLastRow) {
  SheetOp op;
  op.last_row = 10;
  const SheetScan scan;
  const struct {
    const char* tag;
    bool may_go;
  } cases[] = {
      {"row r=\"12\"", true},
      {"row r=\"12\" spans=\"1:3\" x14ac:dyDescent=\"0.25\"", true},
      {"row r=\"+12\"", true},
      {"row r=\"10\"", false},
      {"row r=\"12\" ht=\"15\"", false},
      {"row r=\"12\" hidden=\"0\"", false},
      {"row", false},
      {"row r=\"1e3\"", false},
      {"row r=\"-12\"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row_may_go(op, scan, xml::OwnedEvent(xml::EventKind::StartTag, c.tag).view()), c.may_go) << c.tag;
  }
  const xml::OwnedEvent far(xml::EventKind::EmptyTag, "row r=\"900\"");
  EXPECT_FALSE(row_may_go(SheetOp{}, scan, far.view()));  // no last row: every row stays
}

struct CellCase {
  const char* what;
  SheetOp op;
  std::uint32_t column;
  std::uint32_t row;
  std::uint32_t style;
  bool open;
  CellContent content;
  bool may_go;
};

constexpr CellContent kBare{};
constexpr CellContent kEmptyValue{false, true, false};
constexpr CellContent kValue{true, true, false};

TEST(CellMayGo, Rules) {
  SheetOp strings;
  strings.drop_empty_strings = true;
  SheetOp strings_with_formats = limits(invisible({0, 4}), 1000, 100);
  strings_with_formats.drop_empty_strings = true;
  const CellCase cases[] = {
      {"exact match inside the limits", limits(invisible({}), 1000, 100), 26, 900, 0, false, kBare, true},
      {"exact match needs a rule", limits(1000, 100), 26, 900, 0, false, kBare, false},
      {"invisible alike past the limits", limits(invisible({0, 4}), 10, 3), 26, 900, 4, false, kBare, true},
      {"invisible alike inside the limits", limits(invisible({0, 4}), 1000, 100), 26, 900, 4, false, kBare, false},
      {"only one side invisible", limits(invisible({4}), 10, 3), 26, 900, 4, false, kBare, false},
      {"empty value past the limits, invisible", limits(invisible({0, 4}), 10, 3), 26, 900, 4, true, kEmptyValue,
       false},
      {"empty value past the limits, all", limits(all(), 10, 3), 26, 900, 4, true, kEmptyValue, true},
      {"empty value, strings dropped, matching", strings_with_formats, 2, 2, 4, true, kEmptyValue, true},
      {"empty value, strings dropped, no formats", strings, 2, 2, 4, true, kEmptyValue, false},
      {"empty value, strings dropped, style 0", strings, 2, 2, 0, true, kEmptyValue, true},
      {"self-closing cells are not empty strings", strings, 2, 2, 0, false, kEmptyValue, false},
      {"unreadable style, all past the limits", limits(all(), 10, 3), 26, 900, kUnreadableStyle, false, kBare, true},
      {"unreadable style, invisible", limits(invisible({0}), 10, 3), 26, 900, kUnreadableStyle, false, kBare,
       false},
      {"unreadable style, empty value", strings, 26, 900, kUnreadableStyle, true, kEmptyValue, false},
      {"content always stays", limits(all(), 10, 3), 26, 900, 0, true, kValue, false},
      {"content stays under the string rule", strings, 26, 900, 0, true, kValue, false},
      {"no limits: nothing is past them", limits(all(), 0, 0), 26, 900, 5, false, kBare, false},
  };
  const SheetScan scan;
  for (const CellCase& c : cases) {
    EXPECT_EQ(cell_may_go(c.op, scan, {c.column, c.row, false, 0}, {c.style, c.open, c.content}), c.may_go) << c.what;
  }
}

TEST(CellMayGo, AnchoredCellsStayExceptMatchingEmptyValues) {
  SheetScan scan;
  scan.anchored_extent = Extent{50, 10};
  SheetOp op = limits(all(), 1, 1);
  EXPECT_FALSE(cell_may_go(op, scan, {5, 40, false, 0}, {3, false, kBare}));
  EXPECT_FALSE(cell_may_go(op, scan, {5, 40, false, 0}, {0, false, kBare}));
  EXPECT_TRUE(cell_may_go(op, scan, {11, 40, false, 0}, {3, false, kBare}));
  op.drop_empty_strings = true;
  EXPECT_TRUE(cell_may_go(op, scan, {5, 40, false, 0}, {0, true, kEmptyValue}));
  EXPECT_FALSE(cell_may_go(op, scan, {5, 40, false, 0}, {3, true, kEmptyValue}));
}

TEST(CellMayGo, RowAndColumnStyles) {
  SheetOp op = limits(invisible({}), 1, 1);
  op.hoisted_styles = {{2, 7}};
  SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"2\" max=\"3\" style=\"5\"/></cols><sheetData/></worksheet>");
  EXPECT_TRUE(cell_may_go(op, scan, {2, 9, false, 0}, {7, false, kBare}));   // the hoisted style wins
  EXPECT_FALSE(cell_may_go(op, scan, {2, 9, false, 0}, {5, false, kBare}));
  EXPECT_TRUE(cell_may_go(op, scan, {3, 9, false, 0}, {5, false, kBare}));   // the col element's
  EXPECT_FALSE(cell_may_go(op, scan, {3, 9, true, 6}, {6, false, kBare}));   // a styled row must match too
  EXPECT_TRUE(cell_may_go(op, scan, {4, 9, true, 6}, {6, false, kBare}));
  EXPECT_EQ(column_style(op.hoisted_styles, scan, 2).style, 7u);
  EXPECT_EQ(column_style(op.hoisted_styles, scan, 3).style, 5u);
  EXPECT_FALSE(column_style(op.hoisted_styles, scan, 4).found);
}

TEST(CellMayGo, AllRuleDropsPaintButNotWhatShowsAround) {
  // Formats 0 and 1 draw nothing, 2 paints, 3 centres text across cells.
  SheetOp op = limits(EmptyCellRule{EmptyCellRule::Kind::All, {0, 1}}, 1, 1);
  op.roles.centred = {3};
  SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"5\" max=\"5\" style=\"2\"/><col min=\"6\" max=\"6\" style=\"1\"/>"
      "</cols><sheetData/></worksheet>");
  const struct {
    const char* what;
    std::uint32_t column, style;
    bool row_styled;
    std::uint32_t row_style;
    bool may_go;
  } cases[] = {
      {"painted cell", 4, 2, false, 0, true},
      {"unpainted cell in a painted row", 4, 0, true, 2, false},
      {"unpainted cell in a painted column", 5, 1, false, 0, false},
      {"unpainted cell in an unpainted row and column", 6, 0, true, 1, true},
      {"painted cell in a painted row", 4, 2, true, 0, true},
      {"centred across cells", 4, 3, false, 0, false},
      {"centred across cells in its own styled row", 4, 3, true, 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_may_go(op, scan, {c.column, 9, c.row_styled, c.row_style}, {c.style, false, kBare}), c.may_go)
        << c.what;
  }
}

TEST(CellMayGo, CentredCellsStayUnderEveryReduction) {
  const SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"5\" max=\"5\" style=\"3\"/></cols><sheetData/></worksheet>");
  SheetOp strings;
  strings.drop_empty_strings = true;
  const struct {
    const char* what;
    SheetOp op;
    bool open;
    CellContent content;
  } cases[] = {
      {"as its column is, under the Invisible rule", limits(invisible({0, 3}), 1, 1), false, kBare},
      {"past the limits under the All rule", limits(all(), 1, 1), false, kBare},
      {"an empty value", strings, true, kEmptyValue},
  };
  for (auto c : cases) {
    EXPECT_TRUE(cell_may_go(c.op, scan, {5, 9, false, 0}, {3, c.open, c.content})) << c.what << ": not centred";
    c.op.roles.centred = {3};
    EXPECT_FALSE(cell_may_go(c.op, scan, {5, 9, false, 0}, {3, c.open, c.content})) << c.what;
  }
}

TEST(CellMayGo, ProtectionOnAProtectedSheet) {
  // Formats 0, 1, 2 and 5 draw nothing; 1 and 5 are unlocked, 2 unlocked
  // in one reading only, 3 paints and is unlocked like 1.
  SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"5\" max=\"5\" style=\"1\"/></cols><sheetData/>"
      "<sheetProtection sheet=\"1\"/></worksheet>");
  ASSERT_TRUE(scan.protected_sheet);
  const CellRoles roles{{}, {{1, 0b01'01'01}, {2, 0b01'00'00}, {3, 0b01'01'01}, {5, 0b01'01'01}}};
  const EmptyCellRule plain = invisible({0, 1, 2, 5});
  SheetOp strings = limits(plain, 1000, 100);
  strings.drop_empty_strings = true;
  const struct {
    const char* what;
    SheetOp op;
    std::uint32_t column, style;
    bool row_styled;
    std::uint32_t row_style;
    CellContent content;
    bool may_go;
  } cases[] = {
      {"unlocked past the limits", limits(plain, 1, 1), 4, 1, false, 0, kBare, false},
      {"unlocked in one reading", limits(plain, 1, 1), 4, 2, false, 0, kBare, false},
      {"locked in an unlocked column", limits(plain, 1, 1), 5, 0, false, 0, kBare, false},
      {"as unlocked as its column", limits(plain, 1, 1), 5, 5, false, 0, kBare, true},
      {"unlocked like its styled row", limits(plain, 1, 1), 4, 1, true, 5, kBare, true},
      {"painted and unlocked, All rule", limits(all(), 1, 1), 4, 3, false, 0, kBare, false},
      {"painted and locked, All rule", limits(all(), 1, 1), 4, 4, false, 0, kBare, true},
      {"an unlocked empty value", strings, 4, 1, false, 0, kEmptyValue, false},
      {"a locked empty value in an unlocked row", strings, 4, 0, true, 1, kEmptyValue, false},
      {"an unlocked empty value in an unlocked row", strings, 4, 5, true, 1, kEmptyValue, true},
  };
  for (auto c : cases) {
    c.op.roles = roles;
    const CellPlace place{c.column, 9, c.row_styled, c.row_style};
    const bool open = c.content.has_children;
    EXPECT_EQ(cell_may_go(c.op, scan, place, {c.style, open, c.content}), c.may_go) << c.what;
    // Where the sheet is not protected, protection does nothing.
    scan.protected_sheet = false;
    EXPECT_EQ(cell_may_go(c.op, scan, place, {c.style, open, c.content}), c.style != 4 || c.may_go) << c.what;
    scan.protected_sheet = true;
  }
}

TEST(PlannedDimension, KeepsOtherAttributesAndPutsRefLast) {
  const struct {
    xml::EventKind kind;
    const char* tag;
    std::uint32_t column;
    std::uint32_t row;
    const char* expected;
  } cases[] = {
      {xml::EventKind::EmptyTag, "dimension ref=\"A1:Q4000\" x=\"1\"", 3, 120, "dimension x=\"1\" ref=\"A1:C120\""},
      {xml::EventKind::EmptyTag, "dimension ref=\"A1:Q4000\"", 0, 0, "dimension ref=\"A1:A1\""},
      {xml::EventKind::StartTag, "x:dimension y='a\"b' ref='B2'", 28, 7, "x:dimension y=\"a&quot;b\" ref=\"A1:AB7\""},
      // Attributes that do not read leave the tag as it is.
      {xml::EventKind::EmptyTag, "dimension ref=\"A1:Q4000\" x", 3, 120, "dimension ref=\"A1:Q4000\" x"},
      {xml::EventKind::EmptyTag, "dimension ref=\"A1:q=\"A4 C1\"y=\"1\"", 3, 120, "dimension ref=\"A1:q=\"A4 C1\"y=\"1\""},
  };
  for (const auto& c : cases) {
    const xml::OwnedEvent planned = planned_dimension(xml::OwnedEvent(c.kind, c.tag).view(), c.column, c.row);
    EXPECT_EQ(planned.raw(), c.expected);
    EXPECT_EQ(planned.kind(), c.kind);
  }
}

TEST(DimensionToWrite, WidensToEveryCellThatStays) {
  const std::string sheet =
      "<worksheet><dimension ref=\"A1:E20\"/><sheetData>"
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"20\"><c r=\"E20\" s=\"3\"><v></v></c></row>"
      "</sheetData></worksheet>";
  const SheetScan scan = testing::scan_text(sheet);
  SheetOp op = limits(all(), 1, 1);
  EXPECT_FALSE(dimension_to_write(op, scan));  // nothing planned
  op.dimension = Dimension{1, 1};
  EXPECT_EQ(dimension_to_write(op, scan), (Dimension{1, 1}));  // E20 goes past the limits
  op.drop_empty_strings = true;  // an empty value whose style differs stays wherever it is
  EXPECT_EQ(dimension_to_write(op, scan), (Dimension{5, 20}));
  op.drop_empty_strings = false;
  op.empty_cells = invisible({0, 3});  // an empty value past the limits stays
  EXPECT_EQ(dimension_to_write(op, scan), (Dimension{5, 20}));
  op.dimension = Dimension{9, 30};  // never narrower than planned
  EXPECT_EQ(dimension_to_write(op, scan), (Dimension{9, 30}));
}

TEST(DimensionToWrite, WidensToCentredAndProtectedBlanks) {
  const std::string rows =
      "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"20\"><c r=\"E20\" s=\"3\"/></row><row r=\"30\"><c r=\"G30\" s=\"4\"/></row></sheetData>";
  const std::string columns = "<cols><col min=\"5\" max=\"5\" style=\"3\"/></cols>";
  SheetOp op = limits(invisible({0, 4}), 1, 1);
  op.dimension = Dimension{1, 1};
  const SheetScan plain = testing::scan_text("<worksheet>" + columns + rows + "</worksheet>", {0, 4});
  EXPECT_EQ(dimension_to_write(op, plain), (Dimension{1, 1}));
  op.roles.centred = {3};  // E20 centres across cells, as its column does
  EXPECT_EQ(dimension_to_write(op, plain), (Dimension{5, 20}));
  op.roles = CellRoles{{}, {{4, 1}}};  // G30 is unlocked
  EXPECT_EQ(dimension_to_write(op, plain), (Dimension{1, 1})) << "the sheet is not protected";
  const SheetScan form =
      testing::scan_text("<worksheet>" + columns + rows + "<sheetProtection sheet=\"1\"/></worksheet>", {0, 4});
  EXPECT_EQ(dimension_to_write(op, form), (Dimension{7, 30}));
  op.empty_cells = all();
  EXPECT_EQ(dimension_to_write(op, form), (Dimension{7, 30}));
}

}  // namespace
}  // namespace korvane::sheet

namespace korvane::sheet {
namespace {

TEST(CellAndRowDecisions, NothingGoesWhereSomePositionIsAGuess) {
  const struct {
    const char* what;
    const char* rows;
  } cases[] = {
      {"a cell without r", "<row r=\"1\"><c><v>1</v></c></row>"},
      {"a cell whose r does not parse", "<row r=\"1\"><c r=\"$A$1\"><v>1</v></c></row>"},
      {"a row without r", "<row><c r=\"A1\"><v>1</v></c></row>"},
  };
  SheetOp op = limits(all(), 1, 1);
  op.drop_empty_strings = true;
  op.dimension = Dimension{1, 1};
  const xml::OwnedEvent far_row(xml::EventKind::StartTag, "row r=\"50\"");
  for (const auto& c : cases) {
    const SheetScan scan = testing::scan_text("<worksheet><sheetData>" + std::string(c.rows) +
                                              "<row r=\"50\"><c r=\"Z50\" s=\"1\"/></row></sheetData></worksheet>");
    EXPECT_FALSE(row_may_go(op, scan, far_row.view())) << c.what;
    EXPECT_FALSE(cell_may_go(op, scan, {26, 50, false, 0}, {1, false, kBare})) << c.what;
    EXPECT_FALSE(cell_may_go(op, scan, {26, 50, false, 0}, {0, true, kEmptyValue})) << c.what;
    EXPECT_FALSE(dimension_to_write(op, scan)) << c.what;
  }
}

}  // namespace
}  // namespace korvane::sheet
