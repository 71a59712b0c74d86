// Worksheets whose trimmed copy must show what the source shows: each is
// scanned, planned by the used-range reductions, rewritten and verified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/cell_refs.h"
#include "sheet/sheet_passes.h"
#include "sheet/worksheet_scan.h"
#include "styles/invisible_formats.h"
#include "support/typed_value_readings.h"
#include "testing/generated_stream.h"
#include "testing/sheet_view_diff.h"
#include "testing/worksheet_runs.h"
#include "transforms/reductions.h"
#include "transforms/used_range.h"

namespace korvane::transforms {
namespace {

using testing::kSheetPart;

std::string sheet(std::string_view body) {
  return "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"urn:main\">" + std::string(body) + "</worksheet>";
}

// Cell formats: 0 draws nothing, 1 paints a solid fill, 2 centres text
// across cells and draws nothing else.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"urn:main\">"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
    "<xf fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment horizontal=\"centerContinuous\"/></xf></cellXfs>"
    "</styleSheet>";

// The worksheet as `reduction` leaves it under `styles`, verified; the
// source itself when the reduction plans nothing for it.
std::string shrunk(std::string_view source, const Transform& reduction, std::string_view styles = kStyles) {
  const PartMap parts{{"xl/styles.xml", std::string(styles)}};
  const styles::FormatSet invisible = styles::invisible_cell_formats(styles);
  const SheetScans sheets{{std::string(kSheetPart), testing::scan_text(source, invisible)}};
  const SourceWorkbook workbook;
  const Limits limits;
  const PlanContext context{workbook, parts, limits, sheets, invisible};
  const auto edits = reduction.plan(context);
  EXPECT_TRUE(edits.ok());
  if (!edits.ok() || edits->size() > 1) return "not planned";
  if (edits->empty()) return std::string(source);
  const SheetOp& op = std::get<Edit::Sheet>(edits->front().action).op;
  const SheetScan& scan = sheets.begin()->second;
  auto written = testing::rewrite_text(source, op, scan);
  EXPECT_TRUE(written.ok()) << written.error().display();
  if (!written.ok()) return "not written";
  const Status verified = testing::verify_text(source, *written, op, scan);
  EXPECT_TRUE(verified.ok()) << verified.error().display();
  return *written;
}

TEST(PaintedCellsReduction, DropsPaintButNotUnpaintingNorTextPlacement) {
  // Text in A1; rows 2 to 29 empty, so everything from row 30 on lies past
  // the kept area.
  const std::string head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Title</t></is></c></row>";
  const struct {
    const char* what;
    std::string body;  // inside the worksheet
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
  } cases[] = {
      {"an unpainted cell in a painted row",
       "<sheetData>" + head + "<row r=\"30\" s=\"1\" customFormat=\"1\"><c r=\"A30\" s=\"0\"/></row></sheetData>",
       {"<c r=\"A30\" s=\"0\"/>"},
       {}},
      {"an unpainted cell in a painted column",
       "<cols><col min=\"2\" max=\"2\" width=\"9\" style=\"1\"/></cols><sheetData>" + head +
           "<row r=\"30\"><c r=\"B30\"/></row><row r=\"31\"><c r=\"C31\"/></row></sheetData>",
       {"<row r=\"30\"><c r=\"B30\"/></row>"},
       {"C31"}},
      {"a title centred across empty cells",
       "<sheetData><row r=\"1\"><c r=\"A1\" s=\"2\" t=\"inlineStr\"><is><t>Title</t></is></c>"
       "<c r=\"B1\" s=\"2\"/><c r=\"C1\" s=\"2\"/><c r=\"D1\" s=\"2\"/><c r=\"E1\" s=\"2\"/><c r=\"F1\" s=\"1\"/></row>"
       "</sheetData>",
       {"<c r=\"B1\" s=\"2\"/><c r=\"C1\" s=\"2\"/><c r=\"D1\" s=\"2\"/><c r=\"E1\" s=\"2\"/>"},
       {"F1"}},
      {"painted cells past the data",
       "<sheetData>" + head + "<row r=\"30\"><c r=\"A30\" s=\"1\"/><c r=\"B30\" s=\"0\"/></row></sheetData>",
       {},
       {"A30", "B30", "r=\"30\""}},
  };
  for (const auto& c : cases) {
    const std::string copy = shrunk(sheet(c.body), UsedRangeAggressive());
    for (const std::string& kept : c.kept) EXPECT_NE(copy.find(kept), std::string::npos) << c.what << ": " << copy;
    for (const std::string& gone : c.dropped) EXPECT_EQ(copy.find(gone), std::string::npos) << c.what << ": " << copy;
  }
}

// Cells of format 0 in the columns given of a row, blank.
std::string plain_blanks(std::string_view columns, int row) {
  std::string cells;
  for (const char column : columns) cells += "<c r=\"" + std::string(1, column) + std::to_string(row) + "\" s=\"0\"/>";
  return cells;
}

constexpr std::string_view kPaintedRow = "s=\"1\" customFormat=\"1\"";

// A worksheet as LibreOffice was seen to paint it: numbers in A to H of
// rows 1, 2, 4 and 5, `beyond` past them in row 1, and row 3 with the
// attributes `row_3` (by default the painted format 1 as its own) writing
// `row_3_cells` (by default A to H as blanks of format 0).
std::string row_paint_sheet(std::string_view beyond, std::string_view row_3 = kPaintedRow,
                            const std::string& row_3_cells = plain_blanks("ABCDEFGH", 3),
                            std::string_view rows_after = "") {
  std::string rows;
  for (int r = 1; r <= 5; ++r) {
    const std::string number = std::to_string(r);
    if (r == 3) {
      rows += "<row r=\"3\" " + std::string(row_3) + ">" + row_3_cells + "</row>";
      continue;
    }
    rows += "<row r=\"" + number + "\">";
    for (const char column : std::string_view("ABCDEFGH")) {
      rows += "<c r=\"" + std::string(1, column) + number + "\"><v>" + number + "</v></c>";
    }
    rows += (r == 1 ? std::string(beyond) : std::string()) + "</row>";
  }
  return sheet("<dimension ref=\"A1:Z40\"/><sheetData>" + rows + std::string(rows_after) + "</sheetData>");
}

// LibreOffice paints a row's format past the row's cells only where the
// worksheet's cells reach over a column that the row leaves to its format:
// a copy keeps what reaches, whatever else it drops.
TEST(RowPaintReach, StaysWhereLibreOfficePaintsARowPastItsCells) {
  const UsedRange used_range;
  const UsedRangeAggressive aggressive;
  const EmptyStrings empty_strings;
  const Transform* reductions[] = {&used_range, &aggressive, &empty_strings};
  for (const typed::ObservedRowPaint& reading : typed::kRowPaintReadings) {
    if (!reading.paints_past) continue;
    for (const Transform* reduction : reductions) {
      const std::string copy = shrunk(row_paint_sheet(reading.beyond), *reduction);
      EXPECT_NE(copy.find(reading.beyond), std::string::npos) << reading.beyond << ": " << copy;
    }
  }
}

TEST(RowPaintReach, KeepsOneBlankAndOnlyWhereTheReachDecides) {
  // Blanks of format 0 in J to M of rows 6 to 40 and of row 1, but for L1;
  // N1, without s, reaches nowhere: M1 alone keeps the reach.
  std::string blank_rows;
  for (int r = 6; r <= 40; ++r) blank_rows += "<row r=\"" + std::to_string(r) + "\">" + plain_blanks("JKLM", r) + "</row>";
  const std::string row_1 = plain_blanks("JK", 1) + "<c r=\"L1\"/>" + plain_blanks("M", 1) + "<c r=\"N1\"/>";
  const std::string written = plain_blanks("ABCDEFGH", 3);
  const std::vector<std::string> all_gone = {"J1", "K1", "L1", "M1", "N1", "r=\"6\""};
  const struct {
    const char* what;
    std::string row_3;        // its attributes
    std::string row_3_cells;  // what it writes
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
  } cases[] = {
      {"a painted row", std::string(kPaintedRow), written,
       {"<c r=\"M1\" s=\"0\"/>", "<dimension ref=\"A1:M5\"/>"},
       {"J1", "K1", "L1", "N1", "M6", "M40", "r=\"6\""}},
      {"a row of a format that draws nothing", "s=\"0\" customFormat=\"1\"", written, {"<dimension ref=\"A1:H5\"/>"},
       all_gone},
      {"a row without a format", "s=\"1\"", written, {}, all_gone},
      // Nothing of the row is left to its format up to the reach.
      {"a painted row written to M", std::string(kPaintedRow), plain_blanks("ABCDEFGHIJKLM", 3), {}, all_gone},
      // The row's format starts within the data, where the reach stays.
      {"a painted row leaving A3", std::string(kPaintedRow), plain_blanks("BCDEFGH", 3), {}, all_gone},
  };
  const UsedRange used_range;
  const UsedRangeAggressive aggressive;
  const Transform* reductions[] = {&used_range, &aggressive};
  for (const auto& c : cases) {
    for (const Transform* reduction : reductions) {
      const std::string copy = shrunk(row_paint_sheet(row_1, c.row_3, c.row_3_cells, blank_rows), *reduction);
      for (const std::string& kept : c.kept) EXPECT_NE(copy.find(kept), std::string::npos) << c.what << ": " << copy;
      for (const std::string& gone : c.dropped) EXPECT_EQ(copy.find(gone), std::string::npos) << c.what << ": " << copy;
    }
  }
  // A blank of the row's own format leaves its column to that format: it
  // reaches nowhere, and LibreOffice paints nothing past H.
  const std::string copy = shrunk(row_paint_sheet("", kPaintedRow, written + "<c r=\"K3\" s=\"1\"/>"), aggressive);
  EXPECT_EQ(copy.find("K3"), std::string::npos) << copy;
}

// Cell formats of a form: 0 plain, 1 painted, 2 centred across cells,
// 3 unlocked, 4 hiding its formula, 5 unlocked only through the cell style
// it is based on (it has no protection of its own), 6 painted and
// unlocked. Only 1 and 6 draw anything.
constexpr std::string_view kFormStyles =
    "<styleSheet xmlns=\"urn:main\">"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"2\"><xf fillId=\"0\" borderId=\"0\"/>"
    "<xf fillId=\"0\" borderId=\"0\" applyProtection=\"1\"><protection locked=\"0\"/></xf></cellStyleXfs>"
    "<cellXfs count=\"7\"><xf xfId=\"0\"/><xf fillId=\"1\" xfId=\"0\"/>"
    "<xf xfId=\"0\"><alignment horizontal=\"centerContinuous\"/></xf>"
    "<xf xfId=\"0\" applyProtection=\"1\"><protection locked=\"0\"/></xf>"
    "<xf xfId=\"0\" applyProtection=\"1\"><protection hidden=\"1\"/></xf>"
    "<xf xfId=\"1\"/>"
    "<xf fillId=\"1\" xfId=\"0\" applyProtection=\"1\"><protection locked=\"0\" hidden=\"0\"/></xf></cellXfs>"
    "</styleSheet>";

// What a copy may change besides its reduction's own differences: nothing
// that an empty cell does besides drawing, which the judge of what a
// worksheet shows checks position by position.
TEST(EmptyCellReductions, KeepWhatEmptyCellsDoBesidesDrawing) {
  const UsedRange used_range;
  const UsedRangeAggressive aggressive;
  const EmptyStrings empty_strings;
  const std::string data = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  const std::string protection = "<sheetProtection sheet=\"1\"/>";
  const std::string centred_cols = "<cols><col min=\"5\" max=\"11\" width=\"9\" style=\"2\"/></cols>";
  const std::string title =
      "<row r=\"10\"><c r=\"D10\" s=\"2\" t=\"inlineStr\"><is><t>Title</t></is></c><c r=\"E10\" s=\"2\"/>"
      "<c r=\"F10\" s=\"2\"/><c r=\"K10\" s=\"2\"/></row>";
  const struct {
    const char* what;
    const Transform& reduction;
    std::string body;  // inside the worksheet
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
  } cases[] = {
      {"an unlocked cell past the data of a protected sheet", used_range,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\" s=\"3\"/><c r=\"C30\" s=\"0\"/></row></sheetData>" +
           protection,
       {"<c r=\"B30\" s=\"3\"/>"}, {"C30"}},
      {"the same cell of a sheet without protection", used_range,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\" s=\"3\"/></row></sheetData>", {}, {"B30"}},
      {"a cell hiding its formula", used_range,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\" s=\"4\"/></row></sheetData>" + protection,
       {"<c r=\"B30\" s=\"4\"/>"}, {}},
      {"a cell unlocked through its cell style", used_range,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\" s=\"5\"/></row></sheetData>" + protection,
       {"<c r=\"B30\" s=\"5\"/>"}, {}},
      {"a locked cell in an unlocked column, beside an unlocked one", used_range,
       "<cols><col min=\"2\" max=\"3\" width=\"9\" style=\"3\"/></cols><sheetData>" + data +
           "<row r=\"30\"><c r=\"B30\" s=\"0\"/><c r=\"C30\" s=\"3\"/></row></sheetData>" + protection,
       {"<c r=\"B30\" s=\"0\"/>"}, {"C30"}},
      {"an unlocked cell in an unlocked styled row", used_range,
       "<sheetData>" + data + "<row r=\"30\" s=\"3\" customFormat=\"1\"><c r=\"B30\" s=\"3\"/>"
           "<c r=\"C30\" s=\"0\"/></row></sheetData>" + protection,
       {"<c r=\"C30\" s=\"0\"/>"}, {"B30"}},
      {"painted and unlocked under the painted-cells rule", aggressive,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\" s=\"6\"/><c r=\"C30\" s=\"1\"/></row></sheetData>" +
           protection,
       {"<c r=\"B30\" s=\"6\"/>"}, {"C30"}},
      {"unlocked past the columns under the painted-cells rule", aggressive,
       "<sheetData>" + data + "<row r=\"2\"><c r=\"H2\" s=\"3\"/></row></sheetData>" + protection,
       {"<c r=\"H2\" s=\"3\"/>"}, {}},
      {"an unlocked empty string", empty_strings,
       "<sheetData>" + data + "<row r=\"2\" s=\"3\" customFormat=\"1\"><c r=\"B2\" s=\"0\" t=\"str\"><v></v></c>"
           "<c r=\"C2\" s=\"3\" t=\"str\"><v></v></c></row></sheetData>" + protection,
       {"<c r=\"B2\" s=\"0\" t=\"str\"><v></v></c>"}, {"C2"}},
      {"blanks centred across, as their column is", used_range,
       centred_cols + "<sheetData>" + data + title + "</sheetData>",
       {"<c r=\"E10\" s=\"2\"/><c r=\"F10\" s=\"2\"/><c r=\"K10\" s=\"2\"/>"}, {}},
      {"blanks centred across under the painted-cells rule", aggressive,
       centred_cols + "<sheetData>" + data + title + "<row r=\"30\"><c r=\"B30\" s=\"2\"/></row></sheetData>",
       {"<c r=\"E10\" s=\"2\"/><c r=\"F10\" s=\"2\"/><c r=\"K10\" s=\"2\"/>", "<c r=\"B30\" s=\"2\"/>"}, {}},
      {"an empty string centred across", empty_strings,
       centred_cols + "<sheetData>" + data +
           "<row r=\"10\"><c r=\"D10\" s=\"2\"><v>1</v></c><c r=\"E10\" s=\"2\" t=\"str\"><v></v></c></row>"
           "</sheetData>",
       {"<c r=\"E10\" s=\"2\" t=\"str\"><v></v></c>"}, {}},
      {"an extension list beside the value", aggressive,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\" s=\"1\"><extLst><ext uri=\"{0}\"/></extLst></c>"
           "</row></sheetData>",
       {"<c r=\"B30\" s=\"1\"><extLst><ext uri=\"{0}\"/></extLst></c>"}, {}},
      {"an unknown element beside the value", used_range,
       "<sheetData>" + data + "<row r=\"30\"><c r=\"B30\"><x:data xmlns:x=\"urn:x\">7</x:data></c></row>"
           "</sheetData>",
       {"<c r=\"B30\"><x:data xmlns:x=\"urn:x\">7</x:data></c>"}, {}},
      {"an extension beside an empty string", empty_strings,
       "<sheetData>" + data + "<row r=\"2\"><c r=\"B2\" t=\"str\"><v></v><extLst/></c></row></sheetData>",
       {"<c r=\"B2\" t=\"str\"><v></v><extLst/></c>"}, {}},
  };
  const testing::ViewStyles view_styles = testing::ViewStyles::read(kFormStyles);
  for (const auto& c : cases) {
    const std::string source = sheet(c.body);
    const std::string copy = shrunk(source, c.reduction, kFormStyles);
    for (const std::string& kept : c.kept) EXPECT_NE(copy.find(kept), std::string::npos) << c.what << ": " << copy;
    for (const std::string& gone : c.dropped) EXPECT_EQ(copy.find(gone), std::string::npos) << c.what << ": " << copy;
    testing::ViewAllowances allowed;
    allowed.invisible_past_data = &c.reduction == &used_range;
    allowed.paint_past_data = &c.reduction == &aggressive;
    allowed.empty_strings = &c.reduction == &empty_strings;
    const auto before = testing::SheetView::read(source);
    const auto after = testing::SheetView::read(copy);
    ASSERT_TRUE(before.ok() && after.ok()) << c.what;
    const testing::ViewJudgement judgement = testing::judge_views(*before, *after, view_styles, allowed);
    EXPECT_EQ(judgement.faults, 0u) << c.what << ": " << judgement.text();
  }
}

// A worksheet whose column A holds a cell of style 3 in each row given,
// without content, generated as it is read.
SheetScan scan_column(std::vector<std::uint32_t> rows) {
  const std::string head = "<worksheet xmlns=\"urn:main\"><sheetData>";
  const std::string tail = "</sheetData></worksheet>";
  const auto piece = [&rows](std::uint64_t i, std::string& out) {
    const std::string row = std::to_string(rows[i]);
    out += "<row r=\"" + row + "\"><c r=\"A" + row + "\" s=\"3\"/></row>";
  };
  testing::GeneratedStream stream(head, piece, rows.size(), tail);
  FunctionProgress progress([](const Progress&) { return true; });
  auto scan = testing::scan_worksheet_alone(stream, kSheetPart, {}, Limits{}, progress);
  EXPECT_TRUE(scan.ok());
  return scan.ok() ? std::move(scan).value() : SheetScan{};
}

TEST(UsedRangeHoisting, NeedsACellOfTheStyleInEveryRow) {
  const auto every_row = [] {
    std::vector<std::uint32_t> rows(sheet::kMaxRow);
    for (std::uint32_t i = 0; i < sheet::kMaxRow; ++i) rows[i] = i + 1;
    return rows;
  };
  std::vector<std::uint32_t> all = every_row();
  std::vector<std::uint32_t> repeated = every_row();  // row 7 twice, no last row
  repeated.insert(repeated.begin() + 7, 7);
  repeated.pop_back();
  std::vector<std::uint32_t> row_zero = every_row();  // row 0 in place of the last row
  row_zero.pop_back();
  row_zero.insert(row_zero.begin(), 0);
  const struct {
    const char* what;
    std::vector<std::uint32_t>& rows;
    std::uint32_t cells;  // that the column's tally counts
    bool hoisted;
  } cases[] = {
      {"every row", all, sheet::kMaxRow, true},
      {"a repeated row in place of the last", repeated, sheet::kMaxRow, false},
      // A cell of row 0 is off the grid: it has no place to be counted at.
      {"row 0 in place of the last", row_zero, sheet::kMaxRow - 1, false},
  };
  for (const auto& c : cases) {
    const SheetScan scan = scan_column(c.rows);
    EXPECT_EQ(scan.column_tallies.at(1).cells, c.cells) << c.what;
    const std::map<std::uint32_t, std::uint32_t> expected =
        c.hoisted ? std::map<std::uint32_t, std::uint32_t>{{1, 3}} : std::map<std::uint32_t, std::uint32_t>{};
    EXPECT_EQ(used_range::figures_of(scan).hoisted, expected) << c.what;
  }
}

}  // namespace
}  // namespace korvane::transforms
