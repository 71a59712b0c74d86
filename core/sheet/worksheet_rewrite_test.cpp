/*
 * Tests the worksheet rewrite and its verification over fixture worksheets and small hand-built
 * ones. Each case scans a text with scan_text, gives that scan and a SheetOp to rewrite_text,
 * compares the output with an expected text, and checks that verify_text accepts the source and
 * output pair under the same op and scan. Some cases instead expect both calls to refuse with an
 * exact message. The helpers build ops (past, all, invisible), a merge plan drawn from the scan's
 * conditional-format groups, and a fixture with leftovers so that every operation has something to
 * change.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sheet/column_width.h"
#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_passes.h"
#include "testing/split_stream.h"
#include "testing/worksheet_runs.h"

namespace korvane {
namespace {

using testing::indented;
using testing::rewrite_text;
using testing::scan_text;
using testing::verify_text;

// One worksheet to test: a workbook file and the path of a worksheet member inside it, read with
// testing::fixture_member.
struct FixtureSheet {
  const char* workbook;
  const char* member;
};
// Worksheets from workbooks of several writers; both fixture tests walk every entry.
constexpr FixtureSheet kFixtureSheets[] = {
    {"xlsxwriter.xlsx", "xl/worksheets/sheet1.xml"}, {"xlsxwriter.xlsx", "xl/worksheets/sheet2.xml"},
    {"openpyxl.xlsx", "xl/worksheets/sheet1.xml"},   {"openpyxl.xlsx", "xl/worksheets/sheet2.xml"},
    {"libreoffice.xlsx", "xl/worksheets/sheet1.xml"}, {"libreoffice.xlsx", "xl/worksheets/sheet2.xml"},
    {"calc_chain.xlsx", "xl/worksheets/sheet1.xml"}, {"pivot_cache.xlsx", "xl/worksheets/sheet1.xml"},
    {"external_links.xlsx", "xl/worksheets/sheet1.xml"}, {"data_model.xlsx", "xl/worksheets/sheet1.xml"},
};

// A default SheetOp asks for no change, so the output must equal the input byte for byte, and
// verify_text must accept that pair.
TEST(WorksheetRewrite, AnOperationThatAsksForNothingCopiesEveryFixtureWorksheet) {
  for (const FixtureSheet& sheet : kFixtureSheets) {
    SCOPED_TRACE(std::string(sheet.workbook) + " " + sheet.member);
    const std::string source = testing::fixture_member(sheet.workbook, sheet.member);
    // An empty source would let the equality check below pass on nothing, so the test stops here
    // instead.
    ASSERT_FALSE(source.empty());
    // Each worksheet is tried both as stored and re-indented, so white space between tags is
    // covered too.
    for (const std::string& text : {source, indented(source)}) {
      // The scan is taken of the very text that is rewritten, because rewrite_text and verify_text
      // read the source and the scan together.
      const SheetScan scan = scan_text(text);
      auto written = rewrite_text(text, SheetOp{}, scan);
      ASSERT_TRUE(written.ok()) << written.error().display();
      EXPECT_EQ(*written, text);
      EXPECT_TRUE(verify_text(text, *written, SheetOp{}, scan).ok());
    }
  }
}

// Wraps a body in the XML declaration and a worksheet root in namespace urn:main; the expected
// texts are built the same way, so only the bodies differ.
std::string sheet(std::string_view body) {
  return "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"urn:main\">" + std::string(body) + "</worksheet>";
}

// An empty-cell rule of kind All with no formats; invisible() gives kind Invisible with the given
// format set.
EmptyCellRule all() { return EmptyCellRule{EmptyCellRule::Kind::All, {}}; }
EmptyCellRule invisible(styles::FormatSet formats) {
  return EmptyCellRule{EmptyCellRule::Kind::Invisible, std::move(formats)};
}

// An op that limits the sheet to last_row and last_col under the given empty-cell rule, leaving
// every other field at its default; past(1, 1, all()) keeps only A1's row and column.
SheetOp past(std::uint32_t last_row, std::uint32_t last_col, EmptyCellRule rule) {
  SheetOp op;
  op.last_row = last_row;
  op.last_col = last_col;
  op.empty_cells = std::move(rule);
  return op;
}

// A plan that merges the given blocks of the worksheet into one, as the
// conditional-formats reduction makes it; they share a rule body.
CfMergePlan merge_plan(const SheetScan& scan, const std::set<std::uint32_t>& indexes) {
  // For each rule-body group, every candidate whose index was asked for is marked dropped and its
  // (body, sqref) pair recorded.
  CfMergePlan plan;
  for (const auto& [body, group] : scan.cf_groups) {
    std::vector<const CfCandidate*> chosen;
    for (const CfCandidate& candidate : group.candidates) {
      if (!indexes.contains(candidate.index)) continue;
      chosen.push_back(&candidate);
      plan.dropped.insert(candidate.index);
      plan.pairs.insert({body, candidate.sqref});
    }
    // The merged element replaces the first chosen block of the group. It is built from the
    // group's first held block and all chosen candidates. In MergedConditionalFormats, indexes {0,
    // 2} pick A1:A3 and A4:A6, and index 0 receives the A1:A6 block.
    if (!chosen.empty()) {
      plan.replacements[chosen.front()->index] =
          testing::markup_of(sheet::merged_conditional_format(group.first, chosen));
    }
  }
  // Each asked-for index must match a held candidate; an index that no group holds would leave
  // dropped smaller than indexes.
  EXPECT_EQ(plan.dropped, indexes);
  return plan;
}

// Counts held blocks: the first block of each group is also one of its candidates, so every held
// block counts once.
std::size_t held_formats(const SheetScan& scan) {
  std::size_t count = 0;
  for (const auto& [body, group] : scan.cf_groups) count += group.candidates.size();
  return count;
}

// Rewrites the worksheet, checks the result and verifies it.
void expect_rewrite(std::string_view source, const SheetOp& op, std::string_view expected) {
  // The ASSERT only ends this helper, so the calling test goes on to its next case.
  const SheetScan scan = scan_text(source);
  auto written = rewrite_text(source, op, scan);
  ASSERT_TRUE(written.ok()) << written.error().display();
  EXPECT_EQ(*written, expected);
  // Verification takes the same op and scan as the rewrite, so what the rewrite was asked to
  // change is judged against what it wrote.
  const Status verified = verify_text(source, *written, op, scan);
  EXPECT_TRUE(verified.ok()) << verified.error().display();
}

TEST(WorksheetRewrite, ColumnDefinitions) {
  SheetOp op;
  // Asks for style 5 on column 2: the expected output has a col with min and max 2 and style 5.
  op.hoisted_styles = {{2, 5}};
  expect_rewrite(sheet("<sheetData/>"), op, sheet("<cols><col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/></cols><sheetData/>"));
  // The added cols element takes the prefix of the sheetData it is written before.
  expect_rewrite(sheet("<x:sheetData xmlns:x=\"urn:x\"></x:sheetData>"), op,
                 sheet("<x:cols><x:col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/></x:cols>"
                       "<x:sheetData xmlns:x=\"urn:x\"></x:sheetData>"));
  // A later cols element would override the hoisted styles for readers:
  // neither pass takes it, before or after the sheet data that the hoisted
  // columns were written for.
  const std::string later_error = "invalid package: worksheet XML in xl/worksheets/sheet1.xml: column definitions "
                                  "follow the ones that carry the hoisted styles";
  // Each case holds a source and the text the rewrite produced before it refused. rewrite_text
  // must refuse the source, and verify_text must refuse the candidate, both with later_error. In
  // the first candidate, the col for 1 to 3 is split into three single columns, and only column 2
  // gains the style while all three keep width 9.
  const struct {
    std::string source;
    std::string candidate;  // as the rewrite wrote it before it refused
  } later[] = {
      {sheet("<cols>\n  <col min=\"1\" max=\"3\" width=\"9\"/>\n</cols><sheetData/><cols><col min=\"2\" max=\"2\"/></cols>"),
       sheet("<cols>\n  \n<col min=\"1\" max=\"1\" width=\"9\"/><col min=\"2\" max=\"2\" width=\"9\" style=\"5\"/>"
             "<col min=\"3\" max=\"3\" width=\"9\"/></cols><sheetData/><cols><col min=\"2\" max=\"2\"/></cols>")},
      {sheet("<sheetData/><cols><col min=\"1\" max=\"3\" width=\"4\" style=\"2\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/></cols><sheetData/>"
             "<cols><col min=\"1\" max=\"3\" width=\"4\" style=\"2\"/></cols><sheetData/>")},
  };
  for (const auto& c : later) {
    const SheetScan scan = scan_text(c.source);
    EXPECT_EQ(rewrite_text(c.source, op, scan).error().display(), later_error) << c.source;
    EXPECT_EQ(verify_text(c.source, c.candidate, op, scan).error().display(), later_error) << c.source;
  }
  // An empty cols element is filled in place rather than joined by a second one.
  expect_rewrite(sheet("<cols/><sheetData/>"), op,
                 sheet("<cols><col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/></cols><sheetData/>"));
  // Readers take only the worksheet's own children: column definitions and
  // sheet data nested in foreign content pass unchanged, and the hoisted
  // styles go before the worksheet's own sheet data.
  expect_rewrite(sheet("<ext><sheetData/><cols><col min=\"1\" max=\"1\"/></cols></ext><sheetData/>"), op,
                 sheet("<ext><sheetData/><cols><col min=\"1\" max=\"1\"/></cols></ext>"
                       "<cols><col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/></cols><sheetData/>"));
}

TEST(WorksheetRewrite, MergedConditionalFormats) {
  // "{}" marks where each block's priority goes; blocks built from this template differ only in
  // sqref and priority.
  const std::string rule = "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"{}\" operator=\"equal\"><formula>1</formula></cfRule>";
  const auto block = [&](const char* sqref, int priority) {
    std::string text = rule;
    text.replace(text.find("{}"), 2, std::to_string(priority));
    return "<conditionalFormatting sqref=\"" + std::string(sqref) + "\">" + text + "</conditionalFormatting>";
  };
  // Indexes count only start-tag conditionalFormatting children of the worksheet, so the empty Q1
  // block gets none. A1:A3 is 0, B1 is 1, A4:A6 is 2 and C1 is 3.
  const std::string source = sheet("<sheetData/>\n  " + block("A1:A3", 4) + "\n  <conditionalFormatting sqref=\"Q1\"/>\n  " +
                                   block("B1", 2) + "\n  " + block("A4:A6", 3) + "\n  " + block("C1", 1) + "\n");
  const SheetScan scan = scan_text(source);
  // Four held blocks: the Q1 block has no rule and is not held.
  ASSERT_EQ(held_formats(scan), 4u);
  SheetOp op;
  op.merged_formats = merge_plan(scan, {0, 2});
  // The merged A1:A6 block carries priority 3, the smaller of 4 and 3. The dropped A4:A6 block
  // leaves its surrounding white space behind, as "\n  \n  " shows.
  expect_rewrite(source, op,
                 sheet("<sheetData/>\n  " + block("A1:A6", 3) + "\n  <conditionalFormatting sqref=\"Q1\"/>\n  " +
                       block("B1", 2) + "\n  \n  " + block("C1", 1) + "\n"));
  // A dropped block without a merged element leaves nothing in its place,
  // which the verification refuses: its range would be lost.
  op.merged_formats->dropped.insert(3);
  op.merged_formats->pairs.insert({scan.cf_groups.begin()->first, "C1"});
  auto written = rewrite_text(source, op, scan);
  // The rewrite itself succeeds; only the verification notices that C1's range has gone.
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, sheet("<sheetData/>\n  " + block("A1:A6", 3) + "\n  <conditionalFormatting sqref=\"Q1\"/>\n  " +
                            block("B1", 2) + "\n  \n  \n"));
  EXPECT_EQ(verify_text(source, *written, op, scan).error().display(),
            "verification failed: xl/worksheets/sheet1.xml: conditional format on C1 is missing from the candidate");
}

TEST(WorksheetRewrite, RowsAndCellsPastTheLimits) {
  const std::string source = indented(sheet(
      "<dimension ref=\"A1:Z40\"/><sheetData>"
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"Z1\" s=\"0\"/></row>"
      "<row r=\"30\"><c r=\"A30\" s=\"0\"/><c r=\"B30\" s=\"2\"><v></v></c></row>"
      "<row r=\"31\"><c r=\"A31\" s=\"2\"/><c r=\"B31\"><v>7</v></c></row>"
      "<row r=\"40\" ht=\"20\" customHeight=\"1\"><c r=\"A40\" s=\"3\"/></row>"
      "</sheetData>"));
  // Keeps row 1 and column 1 and drops empty cells of any style; the dimension asked for is one by
  // one.
  SheetOp op = past(1, 1, all());
  op.dimension = Dimension{1, 1};
  // The white space around what went runs together, as it stood.
  expect_rewrite(source, op,
                 "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"urn:main\">\n  <dimension ref=\"A1:B31\"/>\n"
                 "  <sheetData>\n    <row r=\"1\">\n      <c r=\"A1\">\n        <v>1</v>\n      </c>\n      \n    </row>\n"
                 "    \n    <row r=\"31\">\n      \n      <c r=\"B31\">\n        <v>7</v>\n      </c>\n    </row>\n"
                 "    <row r=\"40\" ht=\"20\" customHeight=\"1\">\n      \n    </row>\n  </sheetData>\n</worksheet>");
}

TEST(WorksheetRewrite, EmptyStringsGoWhereTheyMatchWhatTheyInherit) {
  SheetOp op;
  op.drop_empty_strings = true;
  // A1 (an empty str value) and D1 (an empty inline string) go. B1 stays because of its own s of
  // 4, and C1 holds a 0, which is data.
  expect_rewrite(sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v></v></c><c r=\"B1\" s=\"4\"><v></v></c>"
                       "<c r=\"C1\"><v>0</v></c><c r=\"D1\" t=\"inlineStr\"><is><t></t></is></c></row></sheetData>"),
                 op,
                 sheet("<sheetData><row r=\"1\"><c r=\"B1\" s=\"4\"><v></v></c><c r=\"C1\"><v>0</v></c></row></sheetData>"));
}

TEST(WorksheetRewrite, NothingLeftOutUnpairsTheWorksheetsTags) {
  // Asks for nearly every operation, so an element kept here is kept despite all of them.
  SheetOp op = past(1, 1, all());
  op.drop_empty_strings = true;
  // A cell holding an element beside its value holds data: it stays.
  const std::string extended = sheet("<sheetData><row r=\"1\"><c r=\"B1\"><x></x></c></row></sheetData>");
  expect_rewrite(extended, op, extended);
  // Text next to a cell that went runs into the text before it.
  expect_rewrite(sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c> <c r=\"B1\"/>x</row></sheetData>"), op,
                 sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c> x</row></sheetData>"));
  // Only the worksheet's own dimension is planned: one nested elsewhere is
  // foreign content, copied as it was and never ahead of a held row.
  SheetOp planned = past(1, 1, all());
  planned.dimension = Dimension{1, 1};
  // A dimension inside a row is foreign content: it is copied as it stands even though a dimension
  // is planned.
  const std::string nested = sheet("<sheetData><row r=\"9\"><dimension ref=\"A1\"/></row></sheetData>");
  expect_rewrite(nested, planned, nested);
  const std::string in_a_format =
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\"><formula>1</formula>"
      "</cfRule><dimension ref=\"A0:Z9\"/></conditionalFormatting>";
  // Only the root's dimension becomes A1:A1; the one nested in the conditional format, with its A0
  // ref, passes unchanged.
  expect_rewrite(sheet("<dimension ref=\"A1:Z9\"/><sheetData/>" + in_a_format), planned,
                 sheet("<dimension ref=\"A1:A1\"/><sheetData/>" + in_a_format));
  op.hoisted_styles = {{2, 1}};
  // Nor can column definitions whose attributes do not read: a rebuilt col
  // would lose or change them.
  auto refused = rewrite_text(sheet("<cols><col min=\"1\" max=\"3\" width=s\"t4 \"yle=\"2\"/></cols><sheetData/>"), op,
                         SheetScan{});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(),
            "invalid package: worksheet XML in xl/worksheets/sheet1.xml: the column definitions hold attributes that "
            "do not read");
}

TEST(WorksheetRewrite, EndTagsMustNameTheElementTheyClose) {
  SheetOp op = past(1, 1, all());
  op.hoisted_styles = {{2, 1}};
  op.drop_empty_strings = true;
  // Each is refused as it is read, before anything of it could be held,
  // rebuilt or written; the verification refuses it as a source too.
  const char* const bodies[] = {
      "<cols><col min=\"1\" max=\"3\" style=\"4\"></cols></x><sheetData/>",
      "<cols><col min=\"1\" max=\"3\" style=\"4\"></colx></cols><sheetData/>",
      "<sheetData><row r=\"1\"><c r=\"B1\"><x></c></x></row></sheetData>",
      "<sheetData><row r=\"9\"><c r=\"B9\"></row></c></sheetData>",
  };
  for (const char* body : bodies) {
    const std::string source = sheet(body);
    // The rewrite gets every operation and an empty scan; the mismatched end tag must be refused
    // regardless.
    const auto written = rewrite_text(source, op, SheetScan{});
    // Verification is given the source as its own candidate with an empty op, so its refusal can
    // only come from reading the source.
    const Status verified = verify_text(source, source, SheetOp{}, SheetScan{});
    ASSERT_FALSE(written.ok()) << body;
    ASSERT_FALSE(verified.ok()) << body;
    for (const Error& refused : {written.error(), verified.error()}) {
      EXPECT_EQ(refused.kind(), Error::Kind::InvalidPackage) << body;
      // rfind at position 0 checks that the detail starts with the ill-formed message; the rest
      // may vary.
      EXPECT_EQ(refused.detail().rfind("worksheet XML in xl/worksheets/sheet1.xml: ill-formed", 0), 0u)
          << refused.display();
    }
  }
}

TEST(WorksheetRewrite, NewColumnDefinitionsAlwaysHaveAWidth) {
  // Written without one, a col shows at zero width in widely used readers.
  SheetOp op;
  // Column 2 takes style 5 in every case, so only the width written varies.
  op.hoisted_styles = {{2, 5}};
  const struct {
    const char* what;
    const char* before;  // what stands before sheetData
    const char* cols;    // the column definitions written
  } cases[] = {
      {"the default of baseColWidth 8", "", "<col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/>"},
      {"defaultColWidth", "<sheetFormatPr defaultColWidth=\"12.5\" defaultRowHeight=\"15\"/>",
       "<col min=\"2\" max=\"2\" width=\"12.5\" style=\"5\"/>"},
      {"the default of baseColWidth 10", "<sheetFormatPr baseColWidth=\"10\"/>",
       "<col min=\"2\" max=\"2\" width=\"11.42578125\" style=\"5\"/>"},
      {"a defaultColWidth that is no width", "<sheetFormatPr defaultColWidth=\"-3\" baseColWidth=\"x\"/>",
       "<col min=\"2\" max=\"2\" width=\"9.140625\" style=\"5\"/>"},
      // Every reader skips white space before a value.
      {"a spaced defaultColWidth", "<sheetFormatPr defaultColWidth=\"&#9; 12.5\"/>",
       "<col min=\"2\" max=\"2\" width=\"12.5\" style=\"5\"/>"},
      {"a spaced baseColWidth", "<sheetFormatPr baseColWidth=\" 10\"/>",
       "<col min=\"2\" max=\"2\" width=\"11.42578125\" style=\"5\"/>"},
      // Readers show a col without a width at zero width: so its pieces.
      {"pieces of a col without a width", "<sheetFormatPr defaultColWidth=\"7\"/><cols><col min=\"1\" max=\"3\"/></cols>",
       "<col min=\"1\" max=\"1\"/><col min=\"2\" max=\"2\" style=\"5\"/><col min=\"3\" max=\"3\"/>"},
      {"pieces of a col with a width", "<sheetFormatPr defaultColWidth=\"7\"/><cols><col min=\"2\" max=\"3\" width=\"20\"/></cols>",
       "<col min=\"2\" max=\"2\" width=\"20\" style=\"5\"/><col min=\"3\" max=\"3\" width=\"20\"/>"},
  };
  // format is whatever stands before any cols, for example the sheetFormatPr. Existing cols are
  // expected to be rebuilt right after it. In "pieces of a col with a width", col 2 to 3 at width
  // 20 becomes col 2 at width 20 with style 5, and col 3 at width 20.
  for (const auto& c : cases) {
    std::string before = c.before;
    const std::size_t cols = before.find("<cols>");
    const std::string format = cols == std::string::npos ? before : before.substr(0, cols);
    expect_rewrite(sheet(before + "<sheetData/>"), op, sheet(format + "<cols>" + c.cols + "</cols><sheetData/>"));
  }
  // Some reader refuses a width with white space after it, and what it
  // makes of one that is no width is a guess: the default width is not
  // sure, and no style is hoisted onto a column.
  for (const char* format : {"<sheetFormatPr defaultColWidth=\"12.5&#9;\"/>", "<sheetFormatPr baseColWidth=\"10 \"/>",
                             "<sheetFormatPr defaultColWidth=\"-3\" baseColWidth=\"x\"/>"}) {
    // A trailing space or tab, or a value that is no width, makes the default width unsure.
    EXPECT_FALSE(sheet::default_width_is_sure(scan_text(sheet(std::string(format) + "<sheetData/>")))) << format;
  }
  // A leading space and a "+" sign still count as sure.
  EXPECT_TRUE(sheet::default_width_is_sure(
      scan_text(sheet("<sheetFormatPr defaultColWidth=\" 12.5\" baseColWidth=\"+10\"/><sheetData/>"))));
  // With no sheetFormatPr at all, the default is sure.
  EXPECT_TRUE(sheet::default_width_is_sure(scan_text(sheet("<sheetData/>"))));
}

TEST(WorksheetRewrite, TruncatedWorksheets) {
  SheetOp op = past(1, 1, all());
  op.hoisted_styles = {{1, 1}};
  op.drop_empty_strings = true;
  // Every operation is requested, so each kind of element is read closely enough to notice the
  // cut.
  op.merged_formats = CfMergePlan{{0}, {}, {}};
  const struct {
    const char* body;
    const char* inside;
  } cases[] = {
      {"<sheetData><row r=\"1\">", "a row"},
      {"<sheetData><row r=\"9\">", "a row"},
      {"<sheetData><row r=\"1\"><c r=\"B5\"><v></v>", "a cell"},
      {"<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>", "a cell"},
      {"<cols><col min=\"1\" max=\"1\"/>", "the column definitions"},
      {"<conditionalFormatting sqref=\"A1\"><cfRule/>", "a conditional format"},
  };
  for (const auto& c : cases) {
    // No closing tags and no declaration: the message must name the innermost element left open,
    // such as "a cell" when a cell's start tag was read.
    const std::string source = "<worksheet>" + std::string(c.body);
    auto written = rewrite_text(source, op, SheetScan{});
    ASSERT_FALSE(written.ok()) << c.body;
    EXPECT_EQ(written.error().display(),
              "invalid package: worksheet XML in xl/worksheets/sheet1.xml: the part ends inside " + std::string(c.inside));
  }
}

// A fixture worksheet with something for every operation to do: blank,
// styled and empty-string cells past the data, and two conditional formats
// that merge.
std::string with_leftovers(std::string source) {
  // An empty sheetData is opened up so that rows can be inserted before its end tag; 12 is the
  // length of both "<sheetData/>" and "</sheetData>".
  if (const std::size_t empty = source.find("<sheetData/>"); empty != std::string::npos) {
    source.replace(empty, 12, "<sheetData></sheetData>");
  }
  const std::size_t data_end = source.find("</sheetData>");
  EXPECT_NE(data_end, std::string::npos);
  // The formats go in after the end tag first, so data_end still points at that end tag when the
  // rows are inserted next. Inserting the rows first would move it.
  source.insert(data_end + 12,
                "<conditionalFormatting sqref=\"H1:H3\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"7\" "
                "operator=\"equal\"><formula>1</formula></cfRule></conditionalFormatting>"
                "<conditionalFormatting sqref=\"H4:H9 J2\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"8\" "
                "operator=\"equal\"><formula>1</formula></cfRule></conditionalFormatting>");
  // Rows 200 to 203 hold styled blanks, an empty string, a row with only height settings, an empty
  // row, and B203 with a value next to a blank C203.
  source.insert(data_end,
                "<row r=\"200\"><c r=\"A200\" s=\"0\"/><c r=\"B200\" t=\"str\"><v></v></c><c r=\"C200\" s=\"1\"/>"
                "<c r=\"D200\" s=\"1\"><v></v></c></row>"
                "<row r=\"201\" ht=\"30\" customHeight=\"1\"><c r=\"Z201\"/></row><row r=\"202\"/>"
                "<row r=\"203\"><c r=\"B203\"><v>5</v></c><c r=\"C203\"/></row>");
  return source;
}

std::vector<std::pair<const char*, SheetOp>> operations(const SheetScan& scan) {
  const Extent& data = scan.content_extent;
  std::vector<std::pair<const char*, SheetOp>> ops;
  // Keeps exactly the data's extent and drops blanks whose style is in {0}; the Dimension takes
  // the column before the row.
  SheetOp used = past(data.last_row, data.last_col, invisible({0}));
  used.dimension = Dimension{data.last_col, data.last_row};
  ops.emplace_back("used range", used);
  // Keeps only 60 rows and 2 columns, dropping blank cells of any style; the round trip still
  // expects the content extent unchanged.
  SheetOp aggressive = past(60, 2, all());
  aggressive.dimension = Dimension{2, 60};
  ops.emplace_back("used range, aggressive", aggressive);
  SheetOp strings;
  strings.drop_empty_strings = true;
  ops.emplace_back("empty strings", strings);
  SheetOp hoist;
  // Styles for column 2 (1), column 3 (1) and column 9 (4).
  hoist.hoisted_styles = {{2, 1}, {3, 1}, {9, 4}};
  ops.emplace_back("hoisted styles", hoist);
  SheetOp merge;
  std::set<std::uint32_t> leftovers;
  // Finds the two blocks with_leftovers added, by their sqref, so that the plan merges exactly
  // those two.
  for (const auto& [body, group] : scan.cf_groups) {
    for (const CfCandidate& candidate : group.candidates) {
      if (candidate.sqref == "H1:H3" || candidate.sqref == "H4:H9 J2") leftovers.insert(candidate.index);
    }
  }
  merge.merged_formats = merge_plan(scan, leftovers);
  ops.emplace_back("merged conditional formats", merge);
  // Starts from the aggressive op and folds in the other ops with SheetOp::merge.
  SheetOp everything = aggressive;
  everything.merge(strings);
  everything.merge(hoist);
  everything.merge(merge);
  ops.emplace_back("everything", everything);
  return ops;
}

TEST(WorksheetRewrite, RoundTripsOverWorksheetsOfEveryWriter) {
  for (const FixtureSheet& fixture : kFixtureSheets) {
    const std::string source = with_leftovers(testing::fixture_member(fixture.workbook, fixture.member));
    for (const std::string& text : {source, indented(source)}) {
      const SheetScan scan = scan_text(text, {0});
      for (const auto& [what, op] : operations(scan)) {
        SCOPED_TRACE(std::string(fixture.workbook) + " " + fixture.member + (text == source ? "" : ", indented") +
                     ": " + what);
        auto written = rewrite_text(text, op, scan);
        ASSERT_TRUE(written.ok()) << written.error().display();
        const Status verified = verify_text(text, *written, op, scan);
        EXPECT_TRUE(verified.ok()) << verified.error().display();
        // Nothing that shows went: the copy's own facts agree.
        const SheetScan copy = scan_text(*written, {0});
        EXPECT_EQ(copy.content_extent, scan.content_extent);
        EXPECT_EQ(copy.shared_strings_used, scan.shared_strings_used);
        // with_leftovers guarantees droppable blanks and empty strings, so these ops must lower
        // the cell count.
        if (op.empty_cells || op.drop_empty_strings) {
          EXPECT_LT(copy.cell_count, scan.cell_count);
        }
        // The two added blocks become one, so exactly one fewer block is held.
        if (op.merged_formats) {
          EXPECT_EQ(held_formats(copy) + 1, held_formats(scan));
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane
