/*
 * Checks scan_worksheet by scanning small worksheet documents and comparing the SheetScan facts
 * with the expected ones. Most tests go through ScanRun, which feeds the text in 7-byte pieces so
 * that tags, attributes and text cross stream refills. The sheet and rows helpers wrap a body in a
 * worksheet element and in sheetData. scan_ok runs one such scan with default limits. The later
 * tests build their own ScanBudget and Limits to check the event, depth, size and entry caps, the
 * budget shared by several scans, and progress reports with cancellation.
 */
#include "sheet/worksheet_scan.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sheet/cell_refs.h"
#include "sheet/sheet_errors.h"
#include "testing/split_stream.h"
#include "testing/worksheet_runs.h"

namespace korvane::sheet {
namespace {

// Every scan is given this part name, and each expected error text names it, as in "XML event
// count in xl/worksheets/sheet1.xml".
constexpr const char* kPart = "xl/worksheets/sheet1.xml";

// The worksheet's default namespace is urn:main, so unprefixed children are in it, while the x:,
// x14: and xm: prefixes used by some cases are never declared.
std::string sheet(std::string_view body) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"urn:main\">" + std::string(body) + "</worksheet>";
}
// An empty body gives an empty sheetData element, which is still a worksheet with no cells.
std::string rows(std::string_view body) { return sheet("<sheetData>" + std::string(body) + "</sheetData>"); }

// Fields set before a call change that call: the limits, the formats that draw nothing, the piece
// size and whether the progress callback asks to stop; reports keeps every Progress report from
// every call until it is cleared.
struct ScanRun {
  Limits limits;
  styles::FormatSet invisible;
  std::size_t piece = 7;  // small pieces: events split across refills
  std::vector<Progress> reports;
  // The callback returns !stop, so with stop set the first report already cancels the scan.
  bool stop = false;

  // Each call builds a fresh SplitStream over the text and goes through
  // testing::scan_worksheet_alone, which takes no ScanBudget, unlike the tests below that pass one
  // of their own.
  Result<SheetScan> operator()(std::string_view xml_text) {
    testing::SplitStream stream(xml_text, piece);
    FunctionProgress progress([&](const Progress& report) {
      reports.push_back(report);
      return !stop;
    });
    return testing::scan_worksheet_alone(stream, kPart, invisible, limits, progress);
  }
};

// On failure the error's display text goes into the failure message, and a default SheetScan is
// returned so that the caller's expectations fail on values instead of reading a missing result.
SheetScan scan_ok(std::string_view xml_text) {
  auto scan = ScanRun{}(xml_text);
  EXPECT_TRUE(scan.ok()) << (scan.ok() ? "" : scan.error().display());
  return scan.ok() ? std::move(scan).value() : SheetScan{};
}

// The row gives both cells row 5; with no r, the first cell takes column 1 and the second column
// 2, so each column's tally has one cell and a blank-style tally of one cell whose last row is 5.
TEST(WorksheetScan, CellsWithoutReferencesFollowTheRow) {
  const SheetScan scan = scan_ok(rows("<row r=\"5\"><c/><c/></row>"));
  EXPECT_EQ(scan.cell_count, 2u);
  EXPECT_EQ(scan.self_closing_cells, 2u);
  EXPECT_EQ(scan.blank_cells, 2u);
  ASSERT_EQ(scan.column_tallies.size(), 2u);
  EXPECT_EQ(scan.column_tallies.at(1).cells, 1u);
  EXPECT_EQ(scan.column_tallies.at(2).cells, 1u);
  EXPECT_EQ(scan.column_tallies.at(2).blank_styles.at(0), (BlankStyleTally{1, 5}));
  EXPECT_EQ(scan.max_row, 5u);
  EXPECT_EQ(scan.max_col, 2u);
  EXPECT_EQ(scan.visible_blank_extent, (Extent{0, 0}));  // style 0 is what they inherit
}

TEST(WorksheetScan, CellPositions) {
  // Each case has one cell with s="1"; the expected column and row are where that cell's
  // blank-style tally for style 1 must record it.
  const struct {
    const char* body;
    std::uint32_t column;
    std::uint32_t row;
  } cases[] = {
      {"<row r=\"3\"><c r=\"C7\"/><c s=\"1\"/></row>", 4, 3},  // the column from the cell before
      {"<row r=\"4\"><c r=\"a1\" s=\"1\"/></row>", 1, 4},
      {"<row r=\"4\"><c r=\"$A$1\" s=\"1\"/></row>", 1, 4},
      {"<row r=\"4\"><c r=\"B2\"/><c r=\"bad\"/><c r=\"x\" s=\"1\"/></row>", 4, 4},
      {"<row><c r=\"E9\" s=\"1\"/></row>", 5, 9},
      {"<row r=\"4\"><c r=\"B&#50;\" s=\"1\"/></row>", 2, 2},             // references resolved
      {"<row r=\"4\"><c r=\"C1\" s=\"1\" s=\"2\" x:s=\"3\"/></row>", 3, 1},  // the first s decides
  };
  // Traced: "a1" and "$A$1" are not usable references, so the cell takes the row's r (4) and the
  // next column (1); after B2, "bad" takes column 3 and "x" column 4; in a row without r, E9 gives
  // row 9; B&#50; reads as B2.
  for (const auto& c : cases) {
    const SheetScan scan = scan_ok(rows(c.body));
    ASSERT_TRUE(scan.column_tallies.contains(c.column)) << c.body;
    EXPECT_EQ(scan.column_tallies.at(c.column).blank_styles.at(1).last_row, c.row) << c.body;
  }
}

// The row and the cell both lack r, so the cell has no place: it adds to cell_count and
// styles_used only, and its shared string 1 is not recorded.
TEST(WorksheetScan, CellWithoutPositionIsOnlyCounted) {
  const SheetScan scan = scan_ok(rows("<row><c t=\"s\" s=\"3\"><v>1</v></c></row>"));
  EXPECT_EQ(scan.cell_count, 1u);
  EXPECT_EQ(scan.content_extent, (Extent{0, 0}));
  EXPECT_TRUE(scan.column_tallies.empty());
  EXPECT_TRUE(scan.shared_strings_used.empty());
  EXPECT_EQ(scan.blank_cells, 0u);
  EXPECT_EQ(scan.styles_used, (std::set<std::uint32_t>{3}));
}

// The shared strings are 7, 8 (" 8\n" with its white space trimmed) and 11 (the formula cell's
// value); C1 has no type and D1 is t="str", so their values name none.
TEST(WorksheetScan, ContentAndSharedStrings) {
  const SheetScan scan = scan_ok(rows(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c><c r=\"B1\" t=\"s\"><v> 8\n</v></c>"
      "<c r=\"C1\"><v>9</v></c><c r=\"D1\" t=\"str\"><v>10</v></c>"
      // A formula gives the cell content before its value, which still names
      // a shared string; text beside the value names none.
      "<c r=\"F1\" t=\"s\"><f>A1</f><v>11</v>12</c></row>"
      "<row r=\"3\"><c r=\"E3\"><v> </v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>x</t></is></c></row>"));
  // Extent is {last row, last column}: A4's inline string gives row 4 and F1 gives column 6; E3's
  // value of a single space is content too, since blank_cells stays 0.
  EXPECT_EQ(scan.shared_strings_used, (IndexSet{7, 8, 11}));
  EXPECT_EQ(scan.content_extent, (Extent{4, 6}));
  EXPECT_EQ(scan.blank_cells, 0u);
}

// An entity in a value, an empty CDATA section and an empty formula all count as content, so
// content reaches F2 {2, 6}, while the shared formula's ref B2:B9 anchors to {9, 2}.
TEST(WorksheetScan, ContentFromReferencesCdataAndFormulas) {
  const SheetScan scan = scan_ok(rows(
      "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B2:B9\" si=\"0\">A1</f><v>1</v></c>"
      "<c r=\"C2\"><v>&amp;</v></c><c r=\"D2\"><v><![CDATA[]]></v></c><c r=\"F2\"><f/></c></row>"));
  EXPECT_EQ(scan.content_extent, (Extent{2, 6}));
  EXPECT_EQ(scan.anchored_extent, (Extent{9, 2}));
  EXPECT_EQ(scan.blank_cells, 0u);
}

TEST(WorksheetScan, ChildrenBesideTheValueAreContent) {
  // Each case is one cell at C5: content gives the extent {5, 3} and no blank cell, and no content
  // gives an empty extent and one blank cell.
  const struct {
    const char* what;
    const char* cell;  // at C5
    bool content;
  } cases[] = {
      {"an extension list", "<c r=\"C5\"><extLst><ext uri=\"{0}\"/></extLst></c>", true},
      {"an empty element of another namespace", "<c r=\"C5\"><x:y xmlns:x=\"urn:x\"/></c>", true},
      {"one beside an empty value", "<c r=\"C5\" t=\"str\"><v></v><extLst/></c>", true},
      {"a t of the cell's own", "<c r=\"C5\"><t></t></c>", true},
      {"runs of an empty inline string", "<c r=\"C5\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t></t></r></is></c>",
       false},
      {"an empty value and an empty inline string", "<c r=\"C5\"><v/><is></is></c>", false},
      {"white space between an inline string's elements", "<c r=\"C5\"><is>\n <r> <t></t> </r>\n</is></c>", false},
      {"other text between them", "<c r=\"C5\"><is><r>x<t/></r></is></c>", true},
  };
  for (const auto& c : cases) {
    const SheetScan scan = scan_ok(rows("<row r=\"5\">" + std::string(c.cell) + "</row>"));
    EXPECT_EQ(scan.content_extent, c.content ? (Extent{5, 3}) : Extent{}) << c.what;
    EXPECT_EQ(scan.blank_cells, c.content ? 0u : 1u) << c.what;
  }
}

TEST(WorksheetScan, SheetProtectionAndBlanksNotExactlyInherited) {
  // With 0 and 6 as the formats that draw nothing: A1 keeps the inherited 0, B1 has its column's
  // 5, and A3's 6 draws nothing, so no blank cell is visible, yet A3 differs from what it inherits
  // and sets the restyled extent {3, 1}.
  ScanRun run;
  run.invisible = {0, 6};
  const SheetScan scan = *run(sheet(
      "<cols><col min=\"2\" max=\"2\" style=\"5\"/></cols><sheetData>"
      "<row r=\"1\"><c r=\"A1\" s=\"0\"/><c r=\"B1\" s=\"5\"/></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"6\"/></row></sheetData><x:sheetProtection sheet=\"1\"/>"));
  EXPECT_TRUE(scan.protected_sheet);
  EXPECT_EQ(scan.visible_blank_extent, Extent{}) << "6 and 0 both draw nothing";
  EXPECT_EQ(scan.restyled_blank_extent, (Extent{3, 1}));
  // A worksheet with no sheetProtection element at all is not protected.
  EXPECT_FALSE(scan_ok(rows("")).protected_sheet);
  // Protection flags without the sheet flag, as some writers put on every
  // sheet, protect nothing; any element that does counts.
  EXPECT_FALSE(scan_ok(sheet("<sheetData/><sheetProtection objects=\"1\" selectUnlockedCells=\"1\"/>"))
                   .protected_sheet);
  // The second sheetProtection, inside extLst, carries the sheet flag, and that alone makes the
  // sheet protected.
  EXPECT_TRUE(scan_ok(sheet("<sheetData/><sheetProtection/><extLst><sheetProtection sheet=\"1\"/></extLst>"))
                  .protected_sheet);
}

// The formats that draw nothing are empty here: A1 (an empty value) and C1 keep the inherited
// style 0, so neither is visible; B2's unreadable s becomes 4294967295, which differs from 0, so
// B2 is a visible blank.
TEST(WorksheetScan, BlankCellsByInheritedLook) {
  ScanRun run;
  const SheetScan scan = *run(rows(
      "<row r=\"1\"><c r=\"A1\"><v></v></c><c r=\"C1\"/></row>"
      "<row r=\"2\"><c r=\"B2\" s=\"x\"/></row>"));
  EXPECT_EQ(scan.blank_cells, 3u);
  EXPECT_EQ(scan.empty_value_cells, 1u);
  // Only A1 holds an empty value, so the empty-string extent is {1, 1}; C1 is self-closing and
  // sets no empty-string row.
  EXPECT_EQ(scan.empty_string_extent, (Extent{1, 1}));
  EXPECT_EQ(scan.column_tallies.at(1).last_empty_string_row, 1u);
  EXPECT_EQ(scan.column_tallies.at(3).last_empty_string_row, 0u);
  EXPECT_EQ(scan.column_tallies.at(3).last_visible_blank_row, 0u);
  EXPECT_EQ(scan.visible_blank_extent, (Extent{2, 2}));
  EXPECT_EQ(scan.column_tallies.at(2).last_visible_blank_row, 2u);
  EXPECT_EQ(scan.column_tallies.at(2).blank_styles.at(4294967295u), (BlankStyleTally{1, 2}));
  EXPECT_EQ(scan.styles_used, (std::set<std::uint32_t>{0, 4294967295u}));
}

// Column 2 has style 5 and row 1 has the custom format 7; 0 and 6 draw nothing.
TEST(WorksheetScan, InheritedLookUsesRowColumnAndInvisibleFormats) {
  ScanRun run;
  run.invisible = {0, 6};
  const SheetScan scan = *run(sheet(
      "<cols><col min=\"2\" max=\"2\" style=\"5\"/></cols><sheetData>"
      "<row r=\"1\" customFormat=\"1\" s=\"7\"><c r=\"A1\" s=\"7\"/><c r=\"B1\" s=\"7\"/></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"6\"/><c r=\"B2\" s=\"5\"/><c r=\"C2\" s=\"5\"/></row>"
      "</sheetData>"));
  // Only B1 (its column differs) and C2 (5 is not invisible) show something of their own.
  EXPECT_EQ(scan.column_tallies.at(1).last_visible_blank_row, 0u);
  EXPECT_EQ(scan.column_tallies.at(2).last_visible_blank_row, 1u);
  EXPECT_EQ(scan.column_tallies.at(3).last_visible_blank_row, 2u);
  // The two visible blanks are B1 in row 1 and C2 in row 2, so the extent reaches row 2 and column
  // 3.
  EXPECT_EQ(scan.visible_blank_extent, (Extent{2, 3}));
}

// Row 6 with a readable s is the last counted as carrying settings; row 9's spans and dyDescent
// and row 4's hidden="0" do not move it, and max_row takes the largest r even though row 4 comes
// after row 9.
TEST(WorksheetScan, RowsStylesAndSettings) {
  const SheetScan scan = scan_ok(rows(
      "<row r=\"2\" s=\"x\" customFormat=\"1\"/><row r=\"6\" s=\"3\" spans=\"1:2\"></row>"
      "<row r=\"9\" spans=\"1:2\" x14ac:dyDescent=\"0.2\"></row><row r=\"4\" hidden=\"0\"/>"));
  EXPECT_EQ(scan.styles_used, (std::set<std::uint32_t>{3}));  // an unreadable row style adds nothing
  EXPECT_EQ(scan.max_row, 9u);
  EXPECT_EQ(scan.last_settings_row, 6u);
  EXPECT_FALSE(scan.rows_hidden_by_default);
}

// Where the rows a worksheet does not write are hidden, each row it writes
// is a setting, wherever its sheetFormatPr stands.
TEST(WorksheetScan, RowsHiddenByDefault) {
  const std::string plain_rows = "<row r=\"3\" spans=\"1:2\"/><row r=\"8\"><c r=\"A8\" s=\"1\"/></row>";
  const struct {
    const char* format;
    bool hidden;
  } cases[] = {{"zeroHeight=\"1\"", true},   {"zeroHeight=\" 1\"", true}, {"zeroHeight=\"TRUE\"", true},
               {"zeroHeight=\"01\"", true},  {"zeroHeight=\"0\"", false}, {"zeroHeight=\"false \"", false},
               {"defaultRowHeight=\"15\"", false}};
  for (const auto& c : cases) {
    const std::string format = "<sheetFormatPr " + std::string(c.format) + "/>";
    // Each format goes both before and after sheetData, so the result must not depend on whether
    // the scan meets sheetFormatPr before or after the rows: rows 3 and 8 become settings when
    // rows are hidden by default, giving 8.
    for (const bool before : {true, false}) {
      const std::string body = "<sheetData>" + plain_rows + "</sheetData>";
      const SheetScan scan = scan_ok(sheet(before ? format + body : body + format));
      EXPECT_EQ(scan.rows_hidden_by_default, c.hidden) << c.format;
      EXPECT_EQ(scan.last_settings_row, c.hidden ? 8u : 0u) << c.format << (before ? " before" : " after");
    }
  }
}

// Ranges maps a first column to {last column, style}; each case checks which styles are counted
// and which ranges are recorded for one col element.
TEST(WorksheetScan, ColumnDefinitions) {
  using Ranges = ColumnStyles::Ranges;
  const struct {
    const char* col;
    std::set<std::uint32_t> styles;
    Ranges ranges;
  } cases[] = {
      {"<col min=\"3\" max=\"1\" style=\"4\"/>", {4}, {}},
      {"<col min=\"1\" max=\"16384\" style=\"4\"/>", {4}, {{1, {16384, 4}}}},
      {"<col min=\"0\" max=\"2\" style=\"4\"/>", {4}, {{1, {2, 4}}}},
      // Columns past the last one a worksheet can have are recorded nowhere.
      {"<col min=\"2\" max=\"2147483647\" style=\"x\"/>", {4294967295u}, {{2, {16384, 4294967295u}}}},
      {"<col min=\"16385\" max=\"2147483647\" style=\"1\"/>", {1}, {}},
      // Bounds that some reader reads otherwise than another style nothing.
      {"<col min=\"2\" max=\"4294967295\" style=\"4\"/>", {4}, {}},
      {"<col min=\"2\" max=\"3 \" style=\"4\"/>", {4}, {}},
      {"<col min=\"1\" max=\"3\"/>", {}, {}},
      // Readers ignore a col without a readable min or max: it styles nothing.
      {"<col max=\"2\" style=\"\"/>", {4294967295u}, {}},
      {"<col min=\"a\" max=\"2\" style=\"5\"/>", {5}, {}},
  };
  for (const auto& c : cases) {
    const SheetScan scan = scan_ok(sheet(std::string("<cols>") + c.col + "</cols>"));
    EXPECT_EQ(scan.styles_used, c.styles) << c.col;
    EXPECT_EQ(scan.column_styles.ranges(), c.ranges) << c.col;
  }
  // A later col over part of an earlier one splits it: 1..3 in style 1 with 2..2 in style 2 leaves
  // three ranges, and column 4, under no range, has no style.
  const SheetScan later = scan_ok(sheet("<cols><col min=\"1\" max=\"3\" style=\"1\"/><x:col min=\"2\" max=\"2\" "
                                        "style=\"2\"/></cols>"));
  EXPECT_EQ(later.column_styles.ranges(), (Ranges{{1, {1, 1}}, {2, {2, 2}}, {3, {3, 1}}}));
  EXPECT_EQ(style_of_column(later, 2), 2u);
  EXPECT_EQ(style_of_column(later, 3), 1u);
  EXPECT_EQ(style_of_column(later, 4), std::nullopt);
}

// Cells and rows whose place is a guess: without a usable reference, or
// repeating or going back to a place taken before.
TEST(WorksheetScan, CountsCellsAndRowsWhosePlaceIsUncertain) {
  const struct {
    const char* body;
    std::uint64_t unreferenced_cells, unreferenced_rows, unordered_cells, unordered_rows;
  } cases[] = {
      {"<row r=\"1\"><c r=\"A1\"/><c r=\"B1\"><v>1</v></c></row>", 0, 0, 0, 0},
      {"<row r=\"1\"><c/><c r=\"$B$1\"/><c r=\"b1\"/></row>", 3, 0, 0, 0},
      {"<row><c r=\"A1\"/></row><row r=\"x\"/><row r=\"+2\"/>", 0, 2, 0, 0},
      {"<row><c/></row>", 1, 1, 0, 0},
      // Off the grid: readers place these by their order.
      {"<row r=\"7\"><c r=\"G7\"/><c r=\"H0\"><f>A1</f></c><c r=\"A1048577\"/></row>", 2, 0, 0, 0},
      {"<row r=\"0\"/><row r=\"1048577\"><c r=\"A1048576\"/></row>", 0, 2, 0, 0},
      {"<row r=\"1\"><c r=\"A1\"/><c r=\"C1\"/></row><row r=\"2\"><c r=\"A2\"/></row>", 0, 0, 0, 0},
      {"<row r=\"1\"><c r=\"B1\"/><c r=\"B1\"/></row>", 0, 0, 1, 0},
      {"<row r=\"1\"><c r=\"C1\"/><c r=\"A1\"/></row>", 0, 0, 1, 0},
      {"<row r=\"1\"><c r=\"A1\"/><c r=\"B12\"/><c r=\"C1\"/></row>", 0, 0, 1, 0},
      {"<row r=\"9\"><c r=\"Z9\"/><c r=\"C1\" t=\"str\"><v></v></c></row>", 0, 0, 1, 0},
      {"<row r=\"9\" ht=\"9\"/><row r=\"6\"/><row r=\"9\"/>", 0, 0, 0, 2},
      {"<row r=\"2\"/><row/><row r=\"2\"/>", 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    const SheetScan scan = scan_ok(rows(c.body));
    EXPECT_EQ(scan.unreferenced_cells, c.unreferenced_cells) << c.body;
    EXPECT_EQ(scan.unreferenced_rows, c.unreferenced_rows) << c.body;
    EXPECT_EQ(scan.unordered_cells, c.unordered_cells) << c.body;
    EXPECT_EQ(scan.unordered_rows, c.unordered_rows) << c.body;
    const std::uint64_t uncertain = c.unreferenced_cells + c.unreferenced_rows + c.unordered_cells + c.unordered_rows;
    EXPECT_EQ(has_unreferenced(scan), uncertain != 0) << c.body;
  }
}

// Each case counts the elements found outside their place: a cell not directly in a row, a row
// outside sheetData, a cell whose reference names another row, a cell inside a rule, and a col
// outside the worksheet's own cols.
TEST(WorksheetScan, CountsRowsCellsAndColumnsOutOfTheirPlace) {
  const struct {
    const char* xml;
    std::uint64_t misplaced;
  } cases[] = {
      {"<sheetData><row r=\"1\"><c r=\"A1\"/><c r=\"B1\"><v>1</v></c></row><row r=\"2\"/></sheetData>", 0},
      {"<sheetData><row r=\"1\"><x><c r=\"A1\"/></x></row></sheetData>", 1},
      {"<sheetData><c r=\"A1\"/></sheetData>", 1},
      {"<row r=\"1\"/><sheetData/>", 1},
      {"<sheetData><x><row r=\"1\"/></x></sheetData>", 1},
      {"<sheetData><row r=\"31\" s=\"3\" customFormat=\"1\"><c r=\"B311\" s=\"3\"/><c r=\"C31\"/></row></sheetData>", 1},
      {"<sheetData/><conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" priority=\"1\">"
       "<c r=\"Z9\"><v></v></c><formula>1</formula></cfRule></conditionalFormatting>", 1},
      {"<cols><col min=\"2\" max=\"3\" style=\"1\"/></cols><sheetData/>", 0},
      {"<sheetData><col min=\"2\" max=\"3\" style=\"1\"/></sheetData>", 1},
      {"<col min=\"2\" max=\"3\" style=\"1\"/><sheetData/>", 1},
      {"<extLst><cols><col min=\"2\" max=\"3\"/></cols></extLst><sheetData/>", 1},
  };
  // A misplaced element also makes has_unreferenced true, as the four counts of the test above do.
  for (const auto& c : cases) {
    const SheetScan scan = scan_ok(sheet(c.xml));
    EXPECT_EQ(scan.misplaced_elements, c.misplaced) << c.xml;
    EXPECT_EQ(has_unreferenced(scan), c.misplaced != 0) << c.xml;
  }
}

// XFC2 is column 16383; the four cells without r then take 16384 (XFD) to 16387, and the one with
// a value takes 16388.
TEST(WorksheetScan, CellsCountedPastTheLastColumnHaveNoTally) {
  std::string row = "<row r=\"2\"><c r=\"XFC2\"/>";
  for (int i = 0; i < 4; ++i) row += "<c/>";
  // All five cells after XFC2 lack r; four of them and XFC2 are blank, so blank_cells is 5, and
  // only XFC and XFD, the columns within the grid, get a tally.
  const SheetScan scan = scan_ok(rows(row + "<c><v>1</v></c></row>"));
  EXPECT_EQ(scan.unreferenced_cells, 5u);
  EXPECT_EQ(scan.max_col, 16'388u);  // the extents still say how far the cells reached
  EXPECT_EQ(scan.content_extent, (Extent{2, 16'388}));
  EXPECT_EQ(scan.blank_cells, 5u);
  ASSERT_EQ(scan.column_tallies.size(), 2u);  // XFC and XFD
  EXPECT_EQ(scan.column_tallies.rbegin()->first, kMaxColumn);
}

// Each case is one anchoring element; the extent is {last row, last column} over its ranges, such
// as B2:B7 and D1 giving {7, 4}, or K1 giving column 11.
TEST(WorksheetScan, AnchoredAndDimensionExtents) {
  const struct {
    const char* body;
    Extent anchored;
  } cases[] = {
      {"<mergeCells><mergeCell ref=\"A1:XFD1\"/></mergeCells>", {1, 0}},
      {"<conditionalFormatting sqref=\"A1:A5\"/>", {5, 1}},
      {"<hyperlinks><hyperlink ref=\"C4\"/></hyperlinks>", {4, 3}},
      {"<dataValidations><dataValidation sqref=\"B2:B7 D1\"/></dataValidations>", {7, 4}},
      {"<ignoredErrors><ignoredError sqref=\"E5\" ref=\"Z99\"/></ignoredErrors>", {5, 5}},
      {"<x14:sparkline><xm:sqref>A1</xm:sqref></x14:sparkline><protectedRange sqref=\"G2\"/>", {2, 7}},
      {"<autoFilter ref=\"A1:C30\"/><sortState ref=\"A2:C30\"/><dataRef ref=\"K1\"/>", {30, 11}},
      {"<f ref=\"B2:B9\"/>", {9, 2}},  // a formula outside a cell still anchors
  };
  for (const auto& c : cases) {
    // None of these bodies holds a conditional format with a rule, so no group is kept.
    const SheetScan scan = scan_ok(sheet(c.body));
    EXPECT_EQ(scan.anchored_extent, c.anchored) << c.body;
    EXPECT_TRUE(scan.cf_groups.empty()) << c.body;
  }
  // The dimension element's range goes only to dimension_extent: the anchored extent stays empty.
  const SheetScan dimension = scan_ok(sheet("<dimension ref=\"A1:XFD1048576\"/>"));
  EXPECT_EQ(dimension.dimension_extent, (Extent{1048576, 16384}));
  EXPECT_EQ(dimension.anchored_extent, (Extent{0, 0}));
}

// Each anchoring tag alone, with a prefix, and names that share a length
// and first letter with one but are none.
TEST(WorksheetScan, EachAnchoringTagAlone) {
  const struct {
    const char* body;
    Extent anchored;
  } cases[] = {
      {"<mergeCell ref=\"B3\"/>", {3, 2}},
      {"<hyperlink ref=\"B3\"/>", {3, 2}},
      {"<sortState ref=\"B3\"/>", {3, 2}},
      {"<x14:sparkline sqref=\"B3\"/>", {3, 2}},
      {"<autoFilter ref=\"B3\"/>", {3, 2}},
      {"<dataRef ref=\"B3\"/>", {3, 2}},
      {"<protectedRange sqref=\"B3\"/>", {3, 2}},
      {"<x:ignoredError sqref=\"B3\"/>", {3, 2}},
      {"<dataValidation sqref=\"B3\"/>", {3, 2}},
      {"<dataValidation ref=\"B3\"/>", {0, 0}},  // only its sqref anchors
      {"<sortStatx ref=\"B3\"/><sparklinx sqref=\"B3\"/><mergeCelx ref=\"B3\"/>", {0, 0}},
      {"<dataReg ref=\"B3\"/><autoFiltex ref=\"B3\"/><g ref=\"B3\"/><fx ref=\"B3\"/>", {0, 0}},
  };
  // Each anchoring body alone names B3, giving {3, 2}; the lookalike names must anchor nothing.
  for (const auto& c : cases) EXPECT_EQ(scan_ok(sheet(c.body)).anchored_extent, c.anchored) << c.body;
}

// The row's custom style 70000 counts as used, the second 2 adds nothing, and E1's unreadable s
// adds 4294967295.
TEST(WorksheetScan, StylesUsedSmallAndLarge) {
  const SheetScan scan = scan_ok(rows(
      "<row r=\"1\" s=\"70000\" customFormat=\"1\"><c r=\"A1\" s=\"2\"/><c r=\"B1\" s=\"65536\"/>"
      "<c r=\"C1\" s=\"65535\"/><c r=\"D1\" s=\"2\"/><c r=\"E1\" s=\"x\"/></row>"));
  EXPECT_EQ(scan.styles_used, (std::set<std::uint32_t>{2, 65535, 65536, 70000, 4294967295u}));
  // Tallies of columns met out of order are each column's own.
  const SheetScan tallies = scan_ok(rows(
      "<row r=\"1\"><c r=\"C1\"/><c r=\"A1\"/></row><row r=\"2\"><c r=\"C2\"/><c r=\"XFD2\"/></row>"));
  // Three tallies: A with one cell, C with C1 and C2, and XFD with one.
  ASSERT_EQ(tallies.column_tallies.size(), 3u);
  EXPECT_EQ(tallies.column_tallies.at(1).cells, 1u);
  EXPECT_EQ(tallies.column_tallies.at(3).cells, 2u);
  EXPECT_EQ(tallies.column_tallies.at(kMaxColumn).cells, 1u);
}

TEST(WorksheetScan, ConditionalFormatBlocksAndPriorities) {
  // One block with one rule at priority 3, split over lines so that white space gives text events
  // inside the block.
  const std::string block =
      "<conditionalFormatting sqref=\"A1:B4\">\n <cfRule type=\"cellIs\" priority=\"3\" dxfId=\"0\">"
      "<formula>1</formula></cfRule>\n</conditionalFormatting>";
  const SheetScan scan = scan_ok(sheet(
      block + "<extLst><ext><x14:conditionalFormattings><x14:conditionalFormatting>"
              "<x14:cfRule type=\"dataBar\" priority=\"9\"/><x14:cfRule priority=\"x\"/>"
              "<xm:sqref>C1:C9</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>"
              "<cfRule priority=\"+11\"/><cfRule priority=\" 12\t\"/><cfRule priority=\"&#9;13\"/><cfRule/>"));
  // The one group is keyed by its rule body, and its first block keeps the nine events from the
  // block's start tag to its end tag: both tags, the two white-space texts, cfRule's two tags,
  // formula's two tags and the text 1.
  ASSERT_EQ(scan.cf_groups.size(), 1u);
  const CfRuleGroup& group = scan.cf_groups.begin()->second;
  EXPECT_EQ(scan.cf_groups.begin()->first, group.first.rules.at(0).body);
  EXPECT_EQ(group.first.sqref, "A1:B4");
  EXPECT_EQ(group.first.events.size(), 9u);  // white space included
  EXPECT_EQ(group.first.events.front().raw(), "conditionalFormatting sqref=\"A1:B4\"");
  EXPECT_EQ(group.candidates, (std::vector<CfCandidate>{{0, 3, "A1:B4"}}));
  // Priorities are read from the block (3), from the extension's rule (9), from "+11" and from
  // "&#9;13", whose tab arrives as a character reference.
  EXPECT_EQ(scan.cf_priorities, (std::vector<std::uint32_t>{3, 9, 11, 13}));
  // The extension's "x" cannot be read, nor " 12" with a tab after it,
  // which some reader refuses; a rule outside a block may leave its
  // priority out, as extension rules do.
  EXPECT_EQ(scan.cf_unread_priorities, 2u);
  EXPECT_EQ(scan.cf_areas.size(), 1u);
  // The blocks' own ranges still anchor; events inside a block are not dispatched.
  EXPECT_EQ(scan.anchored_extent, (Extent{4, 2}));
}

// Which conditional formats the scan holds, and their numbers: those of the
// worksheet element's own children that may join a merge.
TEST(WorksheetScan, HeldConditionalFormatsAndTheirNumbers) {
  // Builds one rule with dxfId 0, the given priority and a single formula, so rules of different
  // priorities differ only in that attribute.
  const auto rule = [](int priority) {
    return "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(priority) +
           "\" operator=\"equal\"><formula>1</formula></cfRule>";
  };
  // Wraps content in a conditionalFormatting block with the given sqref; end, when not empty,
  // names another end tag.
  const auto format = [](std::string_view sqref, const std::string& content, std::string_view end = "") {
    return "<conditionalFormatting sqref=\"" + std::string(sqref) + "\">" + content + "</" +
           std::string(end.empty() ? "conditionalFormatting" : end) + ">";
  };
  const std::string extension = "<extLst><ext><x14:conditionalFormatting><x14:cfRule priority=\"8\"/>"
                                "</x14:conditionalFormatting></ext></extLst>";
  // held lists the expected candidates as {number, priority, sqref}, in the order the groups and
  // their candidates yield them.
  const struct {
    const char* what;
    std::string body;
    std::vector<CfCandidate> held;
  } cases[] = {
      {"plain blocks", format("A1", rule(1)) + format("A2", rule(2)), {{0, 1, "A1"}, {1, 2, "A2"}}},
      {"a block's extension is its content, nested formats and all",
       format("B1", rule(1) + extension) + format("A1", rule(2)) + format("A2", rule(3)),
       {{1, 2, "A1"}, {2, 3, "A2"}}},
      {"formats below the worksheet's children are neither held nor numbered",
       "<mc:AlternateContent><mc:Choice>" + format("B1", rule(1)) + "</mc:Choice></mc:AlternateContent>" +
           format("A1", rule(2)) + "<extLst><ext>" + format("B2", rule(3)) + "</ext></extLst>",
       {{0, 2, "A1"}}},
      {"a block of another namespace is numbered but not held",
       "<x14:conditionalFormatting sqref=\"A1\">" + rule(1) + "</x14:conditionalFormatting>" + format("A2", rule(2)),
       {{1, 2, "A2"}}},
      {"blocks that cannot merge are numbered but not held",
       format("A1", rule(1) + rule(2)) + format("A0", rule(3)) + format("A2", rule(4)) + format("", rule(5)) +
           "<conditionalFormatting sqref=\"A3\"/>" + format("A4", rule(6)),
       {{2, 4, "A2"}, {4, 6, "A4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetScan scan = scan_ok(sheet(c.body));
    std::vector<CfCandidate> held;
    // The candidates of all groups are joined in map order; each group's first block must carry
    // its first candidate's sqref.
    for (const auto& [body, group] : scan.cf_groups) {
      EXPECT_EQ(group.first.sqref, group.candidates.front().sqref);
      held.insert(held.end(), group.candidates.begin(), group.candidates.end());
    }
    EXPECT_EQ(held, c.held);
  }
}

TEST(WorksheetScan, ConditionalFormatsAreHeldOnlyWhenAsked) {
  std::string blocks;
  // Each block has its own dxfId, so no two rule bodies match and each block is held in full.
  for (int i = 1; i <= 200; ++i) {
    blocks += "<conditionalFormatting sqref=\"A" + std::to_string(i) + "\"><cfRule type=\"cellIs\" priority=\"" +
              std::to_string(i) + "\" dxfId=\"" + std::to_string(i) + "\"><formula>1</formula></cfRule>"
              "</conditionalFormatting>";
  }
  const std::string text = sheet(blocks);
  Limits limits;
  limits.total_metadata_bytes = 20'000;
  const auto scan = [&](ConditionalFormatBlocks formats) {
    testing::SplitStream stream(text, 4096);
    FunctionProgress progress;
    return testing::scan_worksheet_alone(stream, kPart, {}, limits, progress, formats);
  };
  // With 20,000 held bytes the ignored scan succeeds, keeping no groups or priorities but still
  // anchoring A1 to A200 as {200, 1}; the held scan fails on the cap.
  const auto ignored = scan(ConditionalFormatBlocks::Ignored);
  ASSERT_TRUE(ignored.ok()) << ignored.error().display();
  EXPECT_TRUE(ignored->cf_groups.empty());
  EXPECT_TRUE(ignored->cf_priorities.empty());
  EXPECT_EQ(ignored->anchored_extent, (Extent{200, 1}));
  const auto held = scan(ConditionalFormatBlocks::Held);
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error(), Error::resource_limit("conditional-format bytes held by the worksheet scan"));
}

// Blocks of one rule body past the first are held as their number, priority
// and ranges alone.
TEST(WorksheetScan, BlocksOfOneRuleTakeLittleEach) {
  // The priorities differ from block to block, yet all 1,000 land in one group, so the group key
  // leaves the priority out.
  std::string blocks;
  for (int i = 1; i <= 1'000; ++i) {
    blocks += "<conditionalFormatting sqref=\"A" + std::to_string(i) + "\"><cfRule type=\"cellIs\" priority=\"" +
              std::to_string(i) + "\" dxfId=\"0\" operator=\"equal\"><formula>1</formula></cfRule>"
              "</conditionalFormatting>";
  }
  Limits limits;
  ScanBudget budget(limits);
  const std::string text = sheet(blocks);
  testing::SplitStream stream(text, 4096);
  FunctionProgress progress;
  const auto scan = scan_worksheet(stream, kPart, {}, limits, budget, progress);
  ASSERT_TRUE(scan.ok()) << scan.error().display();
  ASSERT_EQ(scan->cf_groups.size(), 1u);
  EXPECT_EQ(scan->cf_groups.begin()->second.candidates.size(), 1'000u);
  // About 90 bytes for the candidate, 48 for where the block applies.
  EXPECT_LT(budget.worksheet_bytes(), 1'000u * 150);
}

// The block has neither sqref nor rule: the mergeCell does not anchor, the tablePart flags no
// table and no group is kept.
TEST(WorksheetScan, EventsInsideABlockAreNotDispatched) {
  const SheetScan scan = scan_ok(sheet("<conditionalFormatting><mergeCell ref=\"Z99\"/><tablePart/>"
                                       "</conditionalFormatting>"));
  EXPECT_EQ(scan.anchored_extent, (Extent{0, 0}));
  EXPECT_FALSE(scan.tables_unresolved);
  EXPECT_TRUE(scan.cf_groups.empty());
}

TEST(WorksheetScan, TablePartFlagsTables) {
  // A tablePart child flags tables for later resolution; an empty tableParts, whatever its count,
  // flags none.
  EXPECT_TRUE(scan_ok(sheet("<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>")).tables_unresolved);
  EXPECT_FALSE(scan_ok(sheet("<tableParts count=\"0\"></tableParts>")).tables_unresolved);
}

TEST(WorksheetScan, UnfinishedElements) {
  // Each case ends in the middle of an element; the truncation error names the innermost open row,
  // cell or conditional format.
  const struct {
    std::string xml_text;
    const char* open;
  } cases[] = {
      {"<worksheet><sheetData><row r=\"1\">", "a row"},
      {"<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>", "a cell"},
      {"<worksheet><sheetData><c r=\"A1\">", "a cell"},
      {"<worksheet><conditionalFormatting sqref=\"A1\"><cfRule/>", "a conditional format"},
      // Only the worksheet element's own children are conditional formats.
      {"<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><conditionalFormatting>", "a cell"},
  };
  for (const auto& c : cases) {
    const auto scan = ScanRun{}(c.xml_text);
    ASSERT_FALSE(scan.ok()) << c.xml_text;
    EXPECT_EQ(scan.error(), truncated(kPart, c.open)) << c.xml_text;
  }
  // A misnamed end tag is an error, and so is an unmatched one; both name
  // the part.
  for (const char* xml_text : {"<worksheet><sheetData></sheetDta></worksheet>",
                               "<worksheet><cols><col min=\"1\" max=\"1\"></cols></worksheet>",
                               "<worksheet><conditionalFormatting sqref=\"A1\"></x></worksheet>",
                               "<worksheet></worksheet></worksheet>"}) {
    const auto refused = ScanRun{}(xml_text);
    ASSERT_FALSE(refused.ok()) << xml_text;
    EXPECT_EQ(refused.error().kind(), Error::Kind::InvalidPackage) << xml_text;
    // rfind with position 0 can only match at the start, so this checks that the detail begins
    // with the prefix.
    EXPECT_EQ(refused.error().detail().rfind("worksheet XML in xl/worksheets/sheet1.xml: ", 0), 0u) << xml_text;
  }
}

// With a depth of 4, worksheet, sheetData, row and c fit; the v inside the cell makes a fifth
// level, which fails.
TEST(WorksheetScan, NestingIsCappedAtTheXmlDepthLimit) {
  ScanRun run;
  run.limits.xml_depth = 4;
  EXPECT_TRUE(run("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"/></row></sheetData></worksheet>").ok());
  const auto deep = run("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), Error::resource_limit("XML nesting depth in xl/worksheets/sheet1.xml"));
}

// Empty-element cells, one event each.
std::string cells(std::size_t count) {
  std::string body;
  for (std::size_t i = 0; i < count; ++i) body += "<c r=\"A1\"/>";
  return body;
}
// A worksheet with count cells and nothing else: count + 2 events.
std::string many_cells(std::size_t count) { return "<worksheet>" + cells(count) + "</worksheet>"; }

TEST(WorksheetScan, EventBudget) {
  ScanRun run;
  // 1 times kWorksheetEventFactor allows 4,000 events per worksheet.
  run.limits.metadata_xml_events = 1;  // 4,000 events
  // <worksheet>, 3,998 cells, </worksheet>: 4,000 events, then the end of input.
  EXPECT_TRUE(run(many_cells(3'998)).ok());
  // 3,999 cells make 4,001 events, one past the budget.
  const auto over = run(many_cells(3'999));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), Error::resource_limit("XML event count in xl/worksheets/sheet1.xml"));

  // Events inside a block count, but the test waits for the next event handled outside it.
  const auto late = run("<worksheet><conditionalFormatting>" + cells(4'000));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), truncated(kPart, "a conditional format"));  // no budget error inside the block
  // Once the block closes, the next event outside it meets the exceeded count.
  const auto after_block =
      run("<worksheet><conditionalFormatting>" + cells(4'000) + "</conditionalFormatting></worksheet>");
  ASSERT_FALSE(after_block.ok());
  EXPECT_EQ(after_block.error(), Error::resource_limit("XML event count in xl/worksheets/sheet1.xml"));

  run.limits.metadata_xml_events = 0;  // no budget
  EXPECT_TRUE(run(many_cells(5'000)).ok());
  // Multiplying this by 4,000 overflows 64 bits, and the scan then applies no event budget, as it
  // does for 0.
  run.limits.metadata_xml_events = std::numeric_limits<std::uint64_t>::max() / 1000;  // overflows: no budget
  EXPECT_TRUE(run(many_cells(5'000)).ok());
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// One block holding one rule at priority 1, so all its copies share a rule body.
constexpr std::string_view kBlock =
    "<conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" priority=\"1\"><formula>1</formula>"
    "</cfRule></conditionalFormatting>";

// A row of cells in column A using shared strings 0, step, 2 * step...
std::string shared_string_cells(std::size_t count, std::size_t step) {
  std::string row = "<row r=\"1\">";
  for (std::size_t i = 0; i < count; ++i) row += "<c r=\"A1\" t=\"s\"><v>" + std::to_string(i * step) + "</v></c>";
  return row + "</row>";
}

// ScanBudget's second argument caps the entries; each case sets that cap and the held-byte limit,
// and expects success or a resource limit naming one of the two counts.
TEST(WorksheetScan, WhatItHoldsIsCapped) {
  const std::string held = "conditional-format bytes held by the worksheet scan";
  const std::string entries = "worksheet scan entries (styles, shared strings, columns)";
  const struct {
    const char* what;
    std::string xml_text;
    std::uint64_t held_bytes;
    std::uint64_t entries;
    std::optional<std::string> error;  // what the resource limit names
  } cases[] = {
      {"blocks under the cap", sheet(repeated(kBlock, 10)), 20'000, 100, std::nullopt},
      {"blocks over the cap", sheet(repeated(kBlock, 300)), 20'000, 100, held},
      {"one block that never ends", sheet("<conditionalFormatting>" + repeated("<x/>", 2'000)), 20'000, 100, held},
      {"priorities outside blocks", sheet(repeated("<cfRule priority=\"1\"/>", 5'000)), 20'000, 100, held},
      {"styles over the entry cap", rows("<row r=\"1\">" + repeated("<c s=\"1\"/><c s=\"2\"/>", 60) + "</row>"), 0,
       3, entries},
      // Style 0, column A's tally and the shared-string runs.
      {"dense shared strings are one run", rows(shared_string_cells(1'000, 1)), 0, 3, std::nullopt},
      {"scattered shared strings", rows(shared_string_cells(1'000, 2)), 0, 1'000, entries},
      // A tally and a blank style per column, and style 0.
      {"columns under the entry cap", rows("<row r=\"1\">" + repeated("<c/>", 99) + "</row>"), 0, 199, std::nullopt},
      {"columns over the entry cap", rows("<row r=\"1\">" + repeated("<c/>", 100) + "</row>"), 0, 200, entries},
  };
  for (const auto& c : cases) {
    Limits limits;
    limits.total_metadata_bytes = c.held_bytes;
    ScanBudget budget(limits, c.entries);
    testing::SplitStream stream(c.xml_text, 4096);
    FunctionProgress progress;
    const auto scan = scan_worksheet(stream, kPart, {}, limits, budget, progress);
    if (!c.error) {
      EXPECT_TRUE(scan.ok()) << c.what << ": " << scan.error().display();
      continue;
    }
    ASSERT_FALSE(scan.ok()) << c.what;
    EXPECT_EQ(scan.error(), Error::resource_limit(*c.error)) << c.what;
  }
}

TEST(WorksheetScan, OneEventLongerThanAMetadataPartFails) {
  // Pieces of 4,096 bytes make each long text event span several refills.
  ScanRun run;
  run.piece = 4096;
  run.limits.metadata_part_bytes = 20'000;
  const std::string text = rows("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(19'999, 'x') +
                                "</t></is></c></row>");
  // 19,999 characters of text stay under the 20,000-byte event size; 30,000 exceed it.
  EXPECT_TRUE(run(text).ok());
  const auto long_text = run(rows("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(30'000, 'x') +
                                  "</t></is></c></row>"));
  ASSERT_FALSE(long_text.ok());
  EXPECT_EQ(long_text.error(), Error::resource_limit("XML event size in xl/worksheets/sheet1.xml"));
}

TEST(WorksheetScan, TheBudgetSpansTheWorkbook) {
  const std::string blocks = sheet(repeated(kBlock, 12));
  const std::string columns = rows("<row r=\"1\">" + repeated("<c/>", 6) + "</row>");
  Limits limits;
  const auto scan = [&](ScanBudget& budget, const std::string& xml_text) {
    testing::SplitStream stream(xml_text, 4096);
    FunctionProgress progress;
    return scan_worksheet(stream, kPart, {}, limits, budget, progress);
  };
  ScanBudget alone(limits);
  ASSERT_TRUE(scan(alone, blocks).ok());
  const std::uint64_t one_sheet = alone.worksheet_bytes();
  // Each held copy costs more than its own text, so 12 blocks take more than 12 block lengths.
  EXPECT_GT(one_sheet, 12 * kBlock.size());  // the copies' own size counts too

  // Room for two worksheets and the one block being read.
  limits.total_metadata_bytes = 2 * one_sheet + 1'000;
  ScanBudget budget(limits, 20);
  ASSERT_TRUE(scan(budget, blocks).ok());
  ASSERT_TRUE(scan(budget, blocks).ok());
  EXPECT_EQ(budget.worksheet_bytes(), one_sheet);
  EXPECT_EQ(budget.total_bytes(), 2 * one_sheet);
  const auto third = scan(budget, blocks);
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error(), Error::resource_limit("conditional-format bytes held by the worksheet scan"));

  // 6 tallies, 6 blank styles and style 0 each time: 26 entries of 20.
  ASSERT_TRUE(scan(budget, columns).ok());
  EXPECT_EQ(budget.entries(), 13u);
  EXPECT_FALSE(scan(budget, columns).ok());
}

TEST(WorksheetScan, ReportsProgressAndStops) {
  ScanRun run;
  // 8,200 cells make 8,202 events; the expected two reports are both Stage::Reading, and the first
  // has done and total at 0.
  ASSERT_TRUE(run(many_cells(8'200)).ok());  // 8,202 events and the end of input
  ASSERT_EQ(run.reports.size(), 2u);
  EXPECT_EQ(run.reports[0].stage, Stage::Reading);
  EXPECT_EQ(run.reports[0].done, 0u);
  EXPECT_EQ(run.reports[0].total, 0u);

  // With stop set the callback refuses the first report, so the scan ends as cancelled after one
  // report.
  run.stop = true;
  run.reports.clear();
  const auto stopped = run(many_cells(8'200));
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), Error::cancelled());
  EXPECT_EQ(run.reports.size(), 1u);
}

}  // namespace
}  // namespace korvane::sheet
