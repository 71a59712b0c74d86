/*
 * Tests the per-reader worksheet view and the judge built on it. view_of reads one sheet's XML as
 * one modelled reader and checks ranges, the order in which a position's format is looked up,
 * column readings, rule order and protection. judge_pairs reads each Pair's source and copy with
 * SheetView::read, runs judge_views under the pair's allowances and styles, and expects either no
 * fault or a reported fault containing the expected text. Because judge_views prefixes each fault
 * with the names of the readers that show it, an expected text can also pin which readers those
 * are.
 */
#include "testing/sheet_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/sheet_view_diff.h"

namespace korvane::testing {
namespace {

// The worksheet as one modelled reader takes it, the first by default.
ReaderView view_of(std::string_view xml, const ReaderModel& reader = kReaders[0]) {
  // ReaderView::read is given the model explicitly, so a test can pass kReaders[1] to see the
  // sheet as the second modelled reader does.
  auto view = ReaderView::read(xml, reader);
  // EXPECT rather than ASSERT: a sheet that fails to read is recorded, and the test goes on with
  // an empty default view, so later expectations fail instead of the run stopping.
  EXPECT_TRUE(view.ok()) << view.error().display();
  return view.ok() ? std::move(*view) : ReaderView{};
}

// Every test sheet gets the same root element, so each test writes only the worksheet's children.
// Helpers below build on this and insert before its closing tag.
std::string sheet(std::string_view body) { return "<worksheet xmlns=\"urn:main\">" + std::string(body) + "</worksheet>"; }

// view_ranges takes a space-separated reference list. Reversed corners are put in order ("C5:A1"
// gives rows 1–5, columns 1–3), and "$" marks are dropped. A whole column or row runs to kViewRows
// or kViewColumns. Each token that is out of the grid or not a plain reference is dropped on its
// own, so only B5 survives in the long case, and an empty text covers nothing.
TEST(SheetViewTest, RangesAsReadersTakeThem) {
  struct Case {
    const char* text;
    std::vector<ViewRect> ranges;  // first row, last row, first col, last col
  };
  const Case cases[] = {
      {"A1", {{1, 1, 1, 1}}},
      {"$B$2:$C$5  D1", {{2, 5, 2, 3}, {1, 1, 4, 4}}},
      {"C5:A1", {{1, 5, 1, 3}}},
      {"B:C", {{1, kViewRows, 2, 3}}},
      {"3:4", {{3, 4, 1, kViewColumns}}},
      {"A1:XFD1048576", {{1, kViewRows, 1, kViewColumns}}},
      // Outside the grid or not a reference: covers nothing.
      {"A0 A1048577 XFE1 A0:A3 a1 A B5 Sheet1!A1 A1:B2:C3 A1:B", {{5, 5, 2, 2}}},
      {"", {}},
  };
  // The whole vector is compared, so the count and the order of the rectangles matter: "$B$2:$C$5
  // D1" must give its two rectangles in text order, despite the double space.
  for (const Case& c : cases) EXPECT_EQ(view_ranges(c.text), c.ranges) << c.text;
}

// Row 2 has customFormat with s=5. Row 3 has s=6 but no flag. Columns 2–4 have style 7, and a
// later column 4 has style 8.
TEST(SheetViewTest, APositionShowsTheCellThenTheRowThenTheColumnFormat) {
  const ReaderView view = view_of(sheet(
      "<cols><col min=\"2\" max=\"4\" width=\"9\" style=\"7\"/><col min=\"4\" max=\"4\" style=\"8\" hidden=\"1\"/></cols>"
      "<sheetData><row r=\"2\" customFormat=\"1\" s=\"5\"><c r=\"A2\"/><c s=\"3\"><v>1</v></c></row>"
      "<row r=\"3\" s=\"6\"><c r=\"C3\" s=\"x\"/></row><row><c t=\"s\"><v></v></c></row></sheetData>"));
  // A2 is written without s, so it shows format 0, not row 2's format 5. A cell present at a
  // position wins over its row.
  EXPECT_EQ(view.style_at(2, 1), 0u) << "a cell without s has the default format";
  EXPECT_EQ(view.style_at(2, 2), 3u) << "a cell without r follows the one before";
  // Column 9 has no cell in row 2, so the position falls through to the row. The row is styled
  // because customFormat is set.
  EXPECT_EQ(view.style_at(2, 9), 5u) << "a styled row";
  // Row 3's s=6 has no customFormat, so B3 falls through to column 2's style 7.
  EXPECT_EQ(view.style_at(3, 2), 7u) << "a row without customFormat gives nothing";
  // An s that is not a number still counts as the cell's own format: the unread marker, not the
  // row's or the column's.
  EXPECT_EQ(view.style_at(3, 3), kUnreadViewStyle);
  // Row 9 is not written. Column 4 lies in both col elements, and the later element's style 8 wins
  // over 7.
  EXPECT_EQ(view.style_at(9, 4), 8u) << "a later col overrides an earlier one";
  EXPECT_EQ(view.column_at(3).width, "9");
  // The later col for column 4 has no width attribute, so the last-definition reading shows
  // "missing" rather than the earlier 9.
  EXPECT_EQ(view.column_at(4).width, "missing");
  EXPECT_TRUE(view.column_at(4).hidden);
  EXPECT_FALSE(view.column_at(5).defined);
  // The third row has no r, so it is taken as row 4. Its cell has no r either, so it lands in
  // column 1.
  ASSERT_NE(view.cell_at(4, 1), nullptr) << "a row without r follows the one before";
  EXPECT_EQ(view.cell_at(4, 1)->content, ViewContent::EmptyString);
  // Only B2 holds a value. The blanks and the empty shared string do not count, so the data ends
  // at row 2, column 2. The judge's "past the data" test relies on these two fields.
  EXPECT_EQ(view.last_data_row, 2u);
  EXPECT_EQ(view.last_data_col, 2u);
}

// Each case reads one cols block and asks for one column under both readings. When col elements
// overlap, one reading takes the last that covers the column and the other the first. An element
// with min 0 is counted from column 1 by the last-definition reading only. An element whose min
// exceeds its max defines nothing in either reading.
TEST(SheetViewTest, ColumnsAsReadersOfTheFirstAndOfTheLastDefinitionTakeThem) {
  const struct {
    const char* cols;
    std::uint32_t col;
    const char* last;   // width read as LastDefinition; "" where no col defines the column
    const char* first;  // as FirstDefinition
  } cases[] = {
      {"<col min=\"1\" max=\"4\" width=\"4\"/><col min=\"2\" max=\"3\" width=\"30\"/>", 2, "30", "4"},
      {"<col min=\"2\" max=\"3\" width=\"30\"/><col min=\"1\" max=\"4\" width=\"4\"/>", 2, "4", "30"},
      {"<col min=\"2\" max=\"3\" width=\"30\"/><col min=\"1\" max=\"4\" width=\"4\"/>", 4, "4", "4"},
      {"<col min=\"1\" max=\"4\" width=\"4\"/><col min=\"1\" max=\"2\" width=\"30\"/>", 1, "30", "4"},
      {"<col min=\"1\" max=\"3\" width=\"4\"/><col min=\"0\" max=\"3\" width=\"5\"/>", 1, "5", "4"},
      {"<col min=\"0\" max=\"3\" width=\"5\"/>", 3, "5", ""},
      {"<col min=\"0\" max=\"0\" width=\"5\"/>", 1, "5", ""},
      {"<col min=\"3\" max=\"2\" width=\"5\"/>", 2, "", ""},
  };
  // Each case is a fresh sheet with empty sheetData, so only the col elements decide the widths.
  for (const auto& c : cases) {
    const ReaderView view = view_of(sheet("<cols>" + std::string(c.cols) + "</cols><sheetData/>"));
    // An undefined column maps to "", so "" in the table means that no col covers the column in
    // that reading.
    const auto width = [&](ColumnReading reading) {
      const ViewColumn& column = view.column_at(c.col, reading);
      return column.defined ? column.width : std::string();
    };
    EXPECT_EQ(width(ColumnReading::LastDefinition), c.last) << c.cols << " column " << c.col;
    EXPECT_EQ(width(ColumnReading::FirstDefinition), c.first) << c.cols << " column " << c.col;
  }
}

// The A1:A5 element holds rule a at priority 2. The A1 element holds b at 1, c at 2 and a at 3.
// The extension list puts rule d over A2.
TEST(SheetViewTest, RulesApplyByPriorityThenDocumentOrderAndOnlyFromTheWorksheetItself) {
  const ReaderView view = view_of(sheet(
      "<conditionalFormatting sqref=\"A1:A5\"><cfRule type=\"a\" priority=\"2\"/></conditionalFormatting>"
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"b\" priority=\"1\"/><cfRule type=\"c\" priority=\"2\"/>"
      "<cfRule type=\"a\" priority=\"3\"/></conditionalFormatting>"
      "<extLst><ext><conditionalFormatting sqref=\"A2\"><cfRule type=\"d\" priority=\"1\"/></conditionalFormatting>"
      "</ext></extLst>"));
  // The default order is by priority. Ties go by document order, so at A1 the order is b(1), then
  // the first element's a(2), then c(2). The later rule a over A1 is not counted again, which
  // leaves three bodies.
  const auto bodies = view.rules_at(1, 1);
  ASSERT_EQ(bodies.size(), 3u) << "the second rule a applies once";
  EXPECT_NE(bodies[0].find("\"b\""), std::string::npos);
  EXPECT_NE(bodies[1].find("\"a\""), std::string::npos);
  EXPECT_NE(bodies[2].find("\"c\""), std::string::npos);
  // Only the A1:A5 rule covers A2. The d rule inside extLst is not read as a rule, and counts as
  // the element's other content instead.
  EXPECT_EQ(view.rules_at(2, 1).size(), 1u) << "rules inside an extension list are its own content";
  EXPECT_TRUE(view.rules_at(6, 1).empty());
}

// A source and a copy as a rewrite might write it, judged under the
// reductions that ran.
struct Pair {
  // Every member is taken by value and moved in, so the initializer lists in the pair tables build
  // each Pair in place.
  Pair(const char* what_, std::string source_, std::string copy_, ViewAllowances allowed_, ViewStyles styles_,
       const char* expected_)
      : what(what_), source(std::move(source_)), copy(std::move(copy_)), allowed(std::move(allowed_)),
        styles(std::move(styles_)), expected(expected_) {}
  const char* what;
  std::string source, copy;
  ViewAllowances allowed;
  ViewStyles styles;
  const char* expected;  // in one of the reported faults' texts; nullptr: no fault
};

// Each of these helpers turns on one reduction's flag and leaves the others false. A pair judged
// under one of them therefore shows that the other reductions do not excuse its difference.
ViewAllowances used_range() {
  ViewAllowances allowed;
  allowed.invisible_past_data = true;
  return allowed;
}
ViewAllowances aggressive() {
  ViewAllowances allowed;
  allowed.paint_past_data = true;
  return allowed;
}
ViewAllowances empty_strings() {
  ViewAllowances allowed;
  allowed.empty_strings = true;
  return allowed;
}
// Columns hoisted as if full, to isolate another difference.
ViewAllowances taken_full(ViewAllowances allowed, std::set<std::uint32_t> columns) {
  // Replaces any assumed-full set already present. judge positions in these columns without a
  // source cell are then skipped entirely.
  allowed.assumed_full_columns = std::move(columns);
  return allowed;
}
// Only render_nothing and carry_text are set. With no per-reader lists, as_read_by gives every
// reader the same sets. With no protection entries, every format reads as kPlainProtection.
// format0_as_unstyled stays true, so a position nothing styles counts as format 0.
ViewStyles plain(std::set<std::uint32_t> render_nothing, std::set<std::uint32_t> carry_text = {}) {
  ViewStyles styles;
  styles.render_nothing = std::move(render_nothing);
  styles.carry_text = std::move(carry_text);
  return styles;
}

// A1 holds the only value, so the source's data ends at row 1, column 1. Anything in row 30 or row
// 40, or in column B or later, is past the data.
const std::string kData = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";

// The copy is read first: a copy that fails to read counts as the expected fault, so a pair
// expecting no fault fails there. A source that fails to read stops judge_pairs through ASSERT,
// and the remaining pairs are skipped.
void judge_pairs(const std::vector<Pair>& pairs) {
  for (const Pair& pair : pairs) {
    const auto copy = SheetView::read(pair.copy);
    if (!copy.ok()) {
      EXPECT_NE(pair.expected, nullptr) << pair.what << ": the copy does not read";
      continue;
    }
    const auto source = SheetView::read(pair.source);
    ASSERT_TRUE(source.ok()) << pair.what << ": " << source.error().display();
    // judge_views judges each modelled reader's reading of the pair in turn and merges identical
    // fault texts under one list of reader names.
    const ViewJudgement judgement = judge_views(*source, *copy, pair.styles, pair.allowed);
    if (pair.expected == nullptr) {
      EXPECT_EQ(judgement.faults, 0u) << pair.what << ": " << judgement.text();
    } else {
      // An expected text is searched for only in first_faults, which keeps at most kReported
      // texts. The expected fault must therefore be among the first ones judge_views reports.
      ASSERT_GT(judgement.faults, 0u) << pair.what;
      // The match is by substring. An expected text such as "X: A5" checks both the reader prefix
      // and the fault that follows it.
      const auto names_it = [&pair](const std::string& fault) { return fault.find(pair.expected) != std::string::npos; };
      const bool reported = std::any_of(judgement.first_faults.begin(), judgement.first_faults.end(), names_it);
      EXPECT_TRUE(reported) << pair.what << ": " << judgement.text();
    }
  }
}

TEST(SheetViewJudgeTest, EachReductionMayChangeOnlyWhatItExistsFor) {
  // In past, A30 (format 4) and B30 (format 5) lie past the data. In past_gone they are dropped,
  // so those positions show the unstyled format, counted as 0.
  const std::string past = sheet("<sheetData>" + kData + "<row r=\"30\"><c r=\"A30\" s=\"4\"/><c r=\"B30\" s=\"5\"/></row></sheetData>");
  const std::string past_gone = sheet("<sheetData>" + kData + "</sheetData>");
  const std::string strings = sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v></v></c><c r=\"B1\"><v>2</v></c></row></sheetData>");
  const std::string strings_gone = sheet("<sheetData><row r=\"1\"><c r=\"B1\"><v>2</v></c></row></sheetData>");
  // Traces: with plain({0,4,5}), used_range passes both blanks, because format 0 and the dropped
  // formats all draw nothing. With plain({0,4}), B30's format 5 paints, and only B30 faults. The
  // painted-cells rule passes both, because the copy's format 0 draws nothing. Without a
  // reduction, A30 is the first fault. Under the column case, A30 gives way to column style 7,
  // which is allowed because format 4 paints and the copy holds no cell there.
  judge_pairs({
      {"identical", past, past, {}, {}, nullptr},
      {"formats that draw nothing, past the data", past, past_gone, used_range(), plain({0, 4, 5}), nullptr},
      {"a format that paints, past the data", past, past_gone, used_range(), plain({0, 4}), "B30"},
      {"paint past the data under the painted-cells rule", past, past_gone, aggressive(), plain({0}), nullptr},
      {"paint past the data without a reduction", past, past_gone, {}, plain({0, 4, 5}), "A30"},
      {"paint past the data giving way to its column's under the painted-cells rule",
       sheet("<cols><col min=\"1\" max=\"1\" width=\"9\" style=\"7\"/></cols><sheetData>" + kData +
             "<row r=\"30\"><c r=\"A30\" s=\"4\"/></row></sheetData>"),
       sheet("<cols><col min=\"1\" max=\"1\" width=\"9\" style=\"7\"/></cols><sheetData>" + kData +
             "</sheetData>"),
       aggressive(), plain({0}), nullptr},
      {"an empty string", strings, strings_gone, empty_strings(), {}, nullptr},
      {"an empty string without its reduction", strings, strings_gone, used_range(), plain({0}), "A1"},
      {"a value", strings, sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v></v></c></row></sheetData>"),
       aggressive(), plain({0}), "B1"},
      {"a value changed", strings,
       sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v></v></c><c r=\"B1\"><v>3</v></c></row></sheetData>"),
       {}, {}, "another value"},
      {"a cell without r moves when the one before goes",
       sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v></v></c><c><v>2</v></c></row></sheetData>"),
       sheet("<sheetData><row r=\"1\"><c><v>2</v></c></row></sheetData>"), empty_strings(), {}, "A1"},
      {"a column that loses its width",
       sheet("<cols><col min=\"1\" max=\"1\" width=\"9\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"1\" max=\"1\"/></cols><sheetData/>"), {}, {}, "width"},
      {"an equal width written otherwise", sheet("<cols><col min=\"1\" max=\"2\" width=\"9.5\"/></cols><sheetData/>"),
       sheet("<cols><col max=\"1\" min=\"1\" width=\"9.50\"/><col min=\"2\" max=\"2\" width=\"9.5\"/></cols><sheetData/>"),
       {}, {}, nullptr},
      {"a column written anew at the default width", sheet("<sheetData/>"),
       sheet("<cols><col min=\"2\" max=\"2\" width=\"9.140625\"/></cols><sheetData/>"), {}, {}, nullptr},
      {"a column written anew at another default width",
       sheet("<sheetFormatPr baseColWidth=\"10\"/><sheetData/>"),
       sheet("<sheetFormatPr baseColWidth=\"10\"/><cols><col min=\"2\" max=\"2\" width=\"9.140625\"/></cols>"
             "<sheetData/>"),
       {}, {}, "width"},
      {"a column written anew at the sheet's own default width",
       sheet("<sheetFormatPr defaultColWidth=\"12.5\"/><sheetData/>"),
       sheet("<sheetFormatPr defaultColWidth=\"12.5\"/><cols><col min=\"2\" max=\"2\" width=\"12.50\"/></cols>"
             "<sheetData/>"),
       {}, {}, nullptr},
      {"a merge lost", sheet("<sheetData/><mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells>"),
       sheet("<sheetData/><mergeCells/>"), aggressive(), {}, "merged"},
      {"other content", sheet("<sheetData/><pageMargins left=\"1\"/>"), sheet("<sheetData/><pageMargins left=\"2\"/>"),
       aggressive(), {}, "other content"},
      {"a row height", sheet("<sheetData><row r=\"40\" ht=\"20\"/></sheetData>"), sheet("<sheetData/>"), aggressive(),
       {}, "row 40"},
  });
}

// The faults known in the worksheet passes, each as the copy that the
// passes wrote for a small source while their verification accepted it.
TEST(SheetViewJudgeTest, CopiesThatShowTheKnownFaultsOfTheWorksheetPasses) {
  const std::string x = "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"%\" operator=\"equal\"><formula>1</formula></cfRule>";
  const auto rule = [&x](const char* priority, const char* dxf = "0") {
    std::string text = x;
    // The priority is put in first; the search for the dxf digit runs after it on the updated
    // text.
    text.replace(text.find('%'), 1, priority);
    // The offset 7 lands on the digit inside dxfId="0", so a one-character dxf id replaces it.
    text.replace(text.find("dxfId=\"0\"") + 7, 1, dxf);
    return text;
  };
  // Wraps rules in a conditionalFormatting element over the given reference list.
  const auto block = [](const char* sqref, const std::string& rules) {
    return "<conditionalFormatting sqref=\"" + std::string(sqref) + "\">" + rules + "</conditionalFormatting>";
  };
  // A1 and B1 hold values, so the source's data runs to row 1, column 2.
  const std::string data = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>";
  // Traces. 2: at A1, the source applies the dxf 1 rule before the dxf 0 rule at tied priority 1;
  // in the copy, the merged dxf 0 element now comes first. 3: A0 and A0:A3 cover nothing, so A1–A3
  // lose the priority 2 rule. 4: the copy's column style 3 reaches A2, where the source showed
  // nothing, and format 3 paints. 6: B40's format 0 drew nothing over row 40's paint; once
  // dropped, B40 shows row format 5. The overlapping-cols case matches the column test: the last
  // reading gives column A width 5 in the source and 4 in the copy.
  judge_pairs({
      {"1: a conditional format in an extension list merged with one of the worksheet",
       sheet(data + block("A1", rule("1")) + "<extLst><ext uri=\"{0}\">" + block("B1", rule("2")) + "</ext></extLst>"),
       sheet(data + block("A1 B1", rule("1")) + "<extLst><ext uri=\"{0}\"></ext></extLst>"), {}, {},
       "other content"},
      {"2: a merge that puts a tied rule first",
       sheet(data + block("B1", rule("1")) + block("A1", rule("1", "1")) + block("A1", rule("1"))),
       sheet(data + block("A1 B1", rule("1")) + block("A1", rule("1", "1"))), {}, {}, "over A1"},
      {"3: a range with row 0 merged into a valid one", sheet(data + block("A0", rule("1")) + block("A1:A3", rule("2"))),
       sheet(data + block("A0:A3", rule("1"))), {}, {}, "over A1"},
      {"4: a style hoisted over a column that is not full",
       sheet("<cols><col min=\"1\" max=\"1\" width=\"9\"/></cols><sheetData><row r=\"1\"><c r=\"A1\" s=\"3\"/></row>"
             "<row r=\"1\"><c r=\"A1\" s=\"3\"/></row></sheetData>"),
       sheet("<cols><col min=\"1\" max=\"1\" width=\"9\" style=\"3\"/></cols><sheetData><row r=\"1\"/><row r=\"1\"/>"
             "</sheetData>"),
       used_range(), plain({0}), "A2"},
      {"5: a hoisted column written without a width",
       sheet("<sheetData><row r=\"1\"><c r=\"B1\" s=\"2\"/></row></sheetData>"),
       sheet("<cols><col min=\"2\" max=\"2\" style=\"2\"/></cols><sheetData><row r=\"1\"/></sheetData>"),
       taken_full(used_range(), {2}), plain({0, 2}), "width"},
      {"6: a cell that draws nothing dropped from a painting row",
       sheet("<sheetData>" + kData + "<row r=\"40\" customFormat=\"1\" s=\"5\"><c r=\"B40\" s=\"0\"/></row></sheetData>"),
       sheet("<sheetData>" + kData + "<row r=\"40\" customFormat=\"1\" s=\"5\"></row></sheetData>"), aggressive(),
       plain({0}), "B40"},
      {"6: a cell centred across the selection dropped",
       sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"2\"/><c r=\"C1\" s=\"2\"/></row></sheetData>"),
       sheet("<sheetData>" + kData + "</sheetData>"), aggressive(), plain({0, 2}, {2}), "B1"},
      {"7: a col closed by another end tag",
       sheet("<cols><col min=\"1\" max=\"3\" width=\"20\"></x></cols><sheetData/>"),
       sheet("<cols></x><col min=\"1\" max=\"1\" width=\"20\"/><col min=\"2\" max=\"2\" width=\"20\" style=\"4\"/>"
             "<col min=\"3\" max=\"3\" width=\"20\"/></cols><sheetData/>"),
       taken_full({}, {2}), {}, "width"},
      {"a col without min, which readers ignore, rebuilt with one",
       sheet("<cols><col max=\"3\" width=\"4\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"1\" max=\"3\" width=\"4\"/></cols><sheetData/>"), {}, {}, "width"},
      {"a piece of a col without a width given one",
       sheet("<cols><col min=\"1\" max=\"3\" style=\"2\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"1\" max=\"2\" width=\"9.140625\" style=\"2\"/><col min=\"3\" max=\"3\"/></cols>"
             "<sheetData/>"),
       taken_full({}, {3}), {}, "width"},
      {"overlapping cols put in another order",
       sheet("<cols><col min=\"1\" max=\"3\" width=\"4\"/><col min=\"0\" max=\"3\" width=\"5\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"0\" max=\"3\" width=\"5\"/><col min=\"1\" max=\"3\" width=\"4\"/></cols><sheetData/>"),
       {}, {}, "column A width 5 becomes 4"},
      {"a col from column 0 cut, its pieces read from column 1 on by every reader",
       sheet("<cols><col min=\"0\" max=\"3\" width=\"5\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"0\" max=\"0\" width=\"5\"/><col min=\"1\" max=\"3\" width=\"5\" style=\"2\"/>"
             "</cols><sheetData/>"),
       taken_full({}, {1, 2, 3}), {}, "column A width default becomes 5 (first col"},
      {"a col from column 0 dropped", sheet("<cols><col min=\"0\" max=\"2\" width=\"5\" style=\"2\"/></cols><sheetData/>"),
       sheet("<sheetData/>"), {}, {}, "column A width 5 becomes default"},
      {"a style of the first definition lost",
       sheet("<cols><col min=\"1\" max=\"3\" width=\"4\" style=\"1\"/><col min=\"2\" max=\"2\" width=\"4\" "
             "style=\"2\"/></cols><sheetData/>"),
       sheet("<cols><col min=\"1\" max=\"3\" width=\"4\" style=\"2\"/><col min=\"2\" max=\"2\" width=\"4\" "
             "style=\"2\"/></cols><sheetData/>"),
       {}, {}, "A1 shows nothing in format 1, the copy nothing in format 2"},
      {"column definitions after the sheet data override a hoisted style",
       sheet("<sheetData/><cols><col min=\"1\" max=\"3\" width=\"4\" style=\"2\"/></cols><sheetData><row r=\"1\">"
             "<c r=\"C1\" t=\"str\"><v></v></c></row></sheetData>"),
       sheet("<cols><col min=\"3\" max=\"3\" width=\"9.140625\"/></cols><sheetData/><cols><col min=\"1\" max=\"3\" "
             "width=\"4\" style=\"2\"/></cols><sheetData><row r=\"1\"/></sheetData>"),
       taken_full(empty_strings(), {3}), plain({0}), "C1"},
  });
}

// Conditional formats as readers that apply each element in turn take
// them, beside the priority reading, and what an element holds besides its
// rules.
TEST(SheetViewJudgeTest, ConditionalFormatsInDocumentOrderAndWhatTheirElementsHold) {
  // Built directly this time; dxf defaults to 0, and the priority text is inserted exactly as
  // given, white space included.
  const auto rule = [](const char* priority, const char* dxf = "0") {
    return "<cfRule type=\"cellIs\" dxfId=\"" + std::string(dxf) + "\" priority=\"" + priority +
           "\" operator=\"equal\"><formula>1</formula></cfRule>";
  };
  const auto block = [](const char* sqref, const std::string& content) {
    return "<conditionalFormatting sqref=\"" + std::string(sqref) + "\">" + content + "</conditionalFormatting>";
  };
  const std::string extension = "<extLst><ext uri=\"{1}\"/></extLst>";

  // At A1, document order takes the first element's rule (dxf 0) first. Within the second element
  // it goes by priority: dxf 1 at 1, then dxf 2 at " 3 ". Priority order puts dxf 1 first overall.
  const ReaderView view = view_of(sheet(block("A1:A5", rule("2")) + block("A1", rule("1", "1") + rule(" 3 ", "2"))));
  const auto in_document_order = view.rules_at(1, 1, RuleOrder::Document);
  ASSERT_EQ(in_document_order.size(), 3u);
  EXPECT_NE(in_document_order[0].find("dxfId=\"0\""), std::string::npos) << "the first element first";
  EXPECT_NE(in_document_order[1].find("dxfId=\"1\""), std::string::npos) << "within one element by priority";
  EXPECT_NE(view.rules_at(1, 1)[0].find("dxfId=\"1\""), std::string::npos) << "by priority";
  // rules keeps the elements' rules in document order, so back() is the " 3 " rule, read as 3.
  EXPECT_EQ(view.rules.back().priority, 3) << "white space around a priority is dropped";

  // Traces: in the first pair, the A6 priority order agrees, but the widened first element now
  // comes before the A6:A10 element. In the second, the only element between covers C1, which no
  // moved rule covers, so no position sees the order change. The "2x" rule may rank anywhere:
  // unread_priority_ranks tries the default and the half-priority ranks 1 and 5, from written
  // priorities 1 and 3. A rank between 1 and 3 orders the two rules over A11 one way in the source
  // and the other way in the copy.
  judge_pairs({
      {"a rule moved up past an element over the same cells, priorities kept in order",
       sheet(block("A1:A5", rule("2")) + block("A6:A10", rule("1", "1")) + block("A6:A10", rule("3"))),
       sheet(block("A1:A10", rule("2")) + block("A6:A10", rule("1", "1"))), {}, {}, "document order"},
      {"a rule moved up past an element elsewhere",
       sheet(block("A1:A5", rule("2")) + block("C1", rule("1", "1")) + block("A6:A10", rule("3"))),
       sheet(block("A1:A10", rule("2")) + block("C1", rule("1", "1"))), {}, {}, nullptr},
      {"a merge across a priority written with white space",
       sheet(block("A1", rule("1")) + block("A11", rule("3")) + block("A11", rule(" 2", "1"))),
       sheet(block("A1 A11", rule("1")) + block("A11", rule(" 2", "1"))), {}, {}, "another order"},
      {"a merge across a priority that cannot be read, which may rank anywhere",
       sheet(block("A1", rule("1")) + block("A11", rule("3")) + block("A11", rule("2x", "1"))),
       sheet(block("A1 A11", rule("1")) + block("A11", rule("2x", "1"))), {}, {}, "another order"},
      {"an unread priority over other cells", sheet(block("A1", rule("1")) + block("A2", rule("3")) + block("C1", rule("x", "1"))),
       sheet(block("A1:A2", rule("1")) + block("C1", rule("x", "1"))), {}, {}, nullptr},
      {"a later element's extension list lost", sheet(block("A1", rule("1")) + block("A2", rule("2") + extension)),
       sheet(block("A1:A2", rule("1"))), {}, {}, "other content"},
      {"a first element's extension list stretched over the merge",
       sheet(block("A1", rule("1") + extension) + block("A2", rule("2"))),
       sheet(block("A1:A2", rule("1") + extension)), {}, {}, "other content"},
      {"white space and a comment beside the rules", sheet(block("A1", "\n" + rule("1") + "<!--x-->") + block("A2", rule("2"))),
       sheet(block("A1:A2", rule("1"))), {}, {}, nullptr},
  });
}

// Copies as the worksheet passes wrote them while they read every spelling
// as the schema does, which the modelled readers each read otherwise: the
// fault is named with the readers that would show it.
TEST(SheetViewJudgeTest, CopiesThatAReaderShowsOtherwiseThanTheSchemaReadsThem) {
  // A row in format 1 whose blanks in format 1 went, as the row seemed to
  // paint them anyway.
  const auto styled_row = [](const char* custom_format, const char* style, bool blanks) {
    // Row 5 carries the customFormat and s texts exactly as given. A blank A5 in format 1 is added
    // only when blanks is set.
    return sheet("<sheetData>" + kData + "<row r=\"5\" customFormat=\"" + custom_format + "\" s=\"" + style + "\">" +
                 (blanks ? "<c r=\"A5\" s=\"1\"/>" : "") + "</row></sheetData>");
  };
  // The source keeps A5, and the copy drops it. Under plain({0}) format 1 paints, so a reader that
  // takes the row as styled 1 sees A5 unchanged. A reader that does not read the flag or the style
  // sees the copy's A5 fall to format 0 or to the unread marker, and the fault carries that
  // reader's name.
  const auto row_pair = [&](const char* what, const char* custom_format, const char* style, const char* expected) {
    return Pair(what, styled_row(custom_format, style, true), styled_row(custom_format, style, false), used_range(),
                plain({0}), expected);
  };
  // Blanks in format 1 at C4 and E4, which the column definitions under test may or may not style
  // the same.
  const std::string blanks = "<row r=\"4\"><c r=\"C4\" s=\"1\"/><c r=\"E4\" s=\"1\"/></row>";
  const auto columns = [&blanks](const char* cols, bool with_blanks) {
    return sheet("<cols>" + std::string(cols) + "</cols><sheetData>" + kData + (with_blanks ? blanks : "") +
                 "</sheetData>");
  };
  // As row_pair, but the dropped blanks must be matched by the columns' style: a col whose style
  // or range a reader does not read leaves C4 or E4 showing another format.
  const auto column_pair = [&](const char* what, const char* cols, const char* expected) {
    return Pair(what, columns(cols, true), columns(cols, false), used_range(), plain({0}), expected);
  };
  // The expected prefixes name the readers that show each fault. A style written as " 1" is read
  // alike by both, so dropping the blank is no fault. "1 " or "1.0" is not read by one reader,
  // which then shows A5 unstyled in the copy.
  judge_pairs({
      row_pair("a flag of 1 as written", "1", "1", nullptr),
      row_pair("a flag with a space before", " 1", "1", "Gnumeric: A5 shows nothing in format 1, the copy nothing in format 0"),
      row_pair("a flag with a space after", "1 ", "1", "Gnumeric: A5"),
      row_pair("a flag after a tab", "&#9;1", "1", "Gnumeric: A5"),
      row_pair("a flag after a line feed", "&#10;1", "1", "Gnumeric: A5"),
      row_pair("a true with spaces around it", " true ", "1", "LibreOffice, Gnumeric: A5"),
      row_pair("a flag in capitals", "TRUE", "1", "LibreOffice, Gnumeric: A5"),
      row_pair("a style with a space after", "1", "1 ", "Gnumeric: A5 shows nothing in format 1, the copy nothing in format 4294967295"),
      row_pair("a style written as a decimal", "1", "1.0", "Gnumeric: A5"),
      row_pair("a style after a space", "1", " 1", nullptr),
      column_pair("column styles read alike", "<col min=\"3\" max=\"5\" width=\"9\" style=\"1\"/>", nullptr),
      column_pair("a column style with a space after", "<col min=\"3\" max=\"3\" width=\"9\" style=\"1 \"/>"
                  "<col min=\"5\" max=\"5\" width=\"9\" style=\"1\"/>", "Gnumeric: C4 shows nothing in format 1"),
      column_pair("a column's last column with a space after", "<col min=\"3\" max=\"5 \" width=\"9\" style=\"1\"/>",
                  "Gnumeric: E4 shows nothing in format 1, the copy nothing in format 0"),
      {"a cell style with a space after in a styled row, taken for the row's",
       sheet("<sheetData>" + kData + "<row r=\"3\" customFormat=\"1\" s=\"1\"><c r=\"B3\" s=\"1 \"/></row></sheetData>"),
       sheet("<sheetData>" + kData + "<row r=\"3\" customFormat=\"1\" s=\"1\"></row></sheetData>"), used_range(),
       plain({0}), "Gnumeric: B3 shows nothing in format 4294967295, the copy nothing in format 1"},
  });
}

// A sheet that hides every row it does not write (zeroHeight) shows the
// rows it writes; LibreOffice hides any that the copy leaves out.
TEST(SheetViewJudgeTest, SheetsThatHideTheRowsTheyDoNotWrite) {
  // zeroHeight is written exactly as given, and the rows text follows kData.
  const auto hiding = [](const char* zero_height, const char* rows) {
    return sheet("<sheetFormatPr defaultRowHeight=\"15\" zeroHeight=\"" + std::string(zero_height) + "\"/><sheetData>" +
                 kData + rows + "</sheetData>");
  };
  // Rows 2 and 3 are written but hold no cells, so they only keep those rows visible on a sheet
  // that hides the rows it does not write.
  const char* shown = "<row r=\"2\" spans=\"1:2\"/><row r=\"3\" spans=\"1:2\"/>";
  // The first modelled reader hides unwritten rows when the flag reads as set. Dropping rows 2 and
  // 3 hides them there, while writing row 9 anew shows it there. " true " is read as set by no
  // reader, so nothing changes. Dropping the flag makes unwritten_rows_hidden differ, which rows()
  // reports as its own fault.
  judge_pairs({
      {"visible rows dropped", hiding("1", shown), hiding("1", ""), aggressive(), plain({0}),
       "LibreOffice: row 2 height or hidden flag differs"},
      {"visible rows kept", hiding("1", shown), hiding("1", shown), aggressive(), plain({0}), nullptr},
      {"a row written anew", hiding("1", ""), hiding("1", "<row r=\"9\"/>"), {}, {}, "LibreOffice: row 9"},
      {"dropped where no reader hides them", hiding(" true ", shown), hiding(" true ", ""), aggressive(), plain({0}),
       nullptr},
      {"dropped where LibreOffice reads the flag as a number", hiding("on", shown), hiding("on", ""), aggressive(),
       plain({0}), "LibreOffice: row 2"},
      {"the flag lost", hiding("1", shown), sheet("<sheetData>" + kData + shown + "</sheetData>"), {}, {},
       "LibreOffice: the rows that neither writes are hidden in one only"},
  });
  // The reading is checked directly: a written row stays visible, an unwritten row is hidden, and
  // kReaders[1] hides neither.
  const ReaderView hidden = view_of(hiding("1", shown));
  EXPECT_FALSE(hidden.row_hidden(2));
  EXPECT_TRUE(hidden.row_hidden(4));
  EXPECT_FALSE(view_of(hiding("1", shown), kReaders[1]).row_hidden(4)) << "Gnumeric shows every row";
}

// Both readers merge a range written in lower case, and draw its borders
// from the cells it covers.
TEST(SheetViewJudgeTest, MergesWrittenInLowerCase) {
  // A5 holds a value in format 1. blanks may add B5 and C5 in format 1, and the merge reference is
  // written as given.
  const auto merged = [](const char* ref, const char* blanks) {
    return sheet("<sheetData>" + kData + "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>9</v></c>" + blanks +
                 "</row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"" + ref + "\"/></mergeCells>");
  };
  const char* blanks = "<c r=\"B5\" s=\"1\"/><c r=\"C5\" s=\"1\"/>";
  // Every reader's view takes the lower-case "a5:c5" as the same rectangle: row 5, columns 1 to 3.
  const SheetView view = *SheetView::read(merged("a5:c5", ""));
  for (const ReaderView& reading : view.readings) EXPECT_EQ(reading.merges, (std::set<ViewRect>{{5, 5, 1, 3}}));
  // The data ends at row 5, column 1, so B5 and C5 are past it. Inside the merge, in_merge stops
  // the painted-cells allowance, and dropping them faults. Merged with a5:a6 instead, they lie
  // outside it and may go. Only the rectangles are compared, so a change of case alone is no
  // fault.
  judge_pairs({
      {"painted blanks inside a lower-case merge dropped", merged("a5:c5", blanks), merged("a5:c5", ""), aggressive(),
       plain({0}), "LibreOffice, Gnumeric: B5 shows nothing in format 1, the copy nothing in format 0"},
      {"the same merge in capitals", merged("a5:c5", blanks), merged("A5:C5", blanks), {}, {}, nullptr},
      {"painted blanks outside it dropped", merged("a5:a6", blanks), merged("a5:a6", ""), aggressive(), plain({0}),
       nullptr},
  });
}

// Style ids, fills and protection as each reader reads a styles part.
TEST(SheetViewJudgeTest, StylesAsEachReaderReadsThem) {
  // Fills: 0 none, 1 gray125, 2 as given. Borders: 0 empty, 1 with a thin left. Format 0 is a bare
  // xf and format 1 is the xf under test, so each case asks whether format 1 draws nothing.
  const auto styles_with = [](const char* xf, const char* fill = "<patternFill patternType=\"none\"/>") {
    return ViewStyles::read(std::string("<styleSheet><fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
                                        "<fill><patternFill patternType=\"gray125\"/></fill><fill>") +
                            fill + "</fill></fills><borders count=\"2\"><border/><border><left style=\"thin\"/></border>"
                            "</borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"2\"><xf/>" + xf +
                            "</cellXfs></styleSheet>");
  };
  // The two flags are for kReaders[0] and kReaders[1]. The same id or pattern, written otherwise,
  // may paint for one reader and not the other.
  const struct {
    const char* xf;
    const char* fill;
    bool libreoffice_draws_nothing, gnumeric_draws_nothing;
  } fills[] = {
      {"<xf fillId=\"2\"/>", "<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill>", false, false},
      {"<xf fillId=\"2.0\"/>", "<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill>", false, true},
      {"<xf fillId=\"2e0\"/>", "<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill>", false, true},
      {"<xf fillId=\" 2\"/>", "<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill>", false, false},
      {"<xf fillId=\"&#160;2\"/>", "<patternFill patternType=\"solid\"/>", true, true},
      {"<xf borderId=\"1.0\"/>", "<patternFill/>", false, true},
      {"<xf fillId=\"2\"/>", "<patternFill><fgColor rgb=\"FFFF0000\"/></patternFill>", true, false},
      {"<xf fillId=\"2\"/>", "<patternFill><bgColor rgb=\"FFFF0000\"/></patternFill>", true, false},
      {"<xf fillId=\"2\"/>", "<patternFill patternType=\"\"><fgColor rgb=\"FFFF0000\"/></patternFill>", false, false},
      {"<xf fillId=\"2\"/>", "<patternFill patternType=\"none\"><fgColor rgb=\"FFFF0000\"/></patternFill>", true, true},
      // White in Gnumeric, while the cells it leaves unwritten are not.
      {"<xf fillId=\"2\"/>", "<patternFill/>", true, false},
      {"<xf fillId=\"2\"/>", "<patternFill></patternFill>", true, false},
      {"<xf fillId=\"2\" applyFill=\"0\"/>", "<patternFill/>", true, false},
  };
  for (const auto& c : fills) {
    const ViewStyles styles = styles_with(c.xf, c.fill);
    EXPECT_EQ(styles.as_read_by(0).draws_nothing(1), c.libreoffice_draws_nothing) << c.xf << c.fill;
    EXPECT_EQ(styles.as_read_by(1).draws_nothing(1), c.gnumeric_draws_nothing) << c.xf << c.fill;
    // The shared render_nothing keeps a format only where every reader draws nothing, so the plain
    // reading is the logical and of the two flags.
    EXPECT_EQ(styles.draws_nothing(1), c.libreoffice_draws_nothing && c.gnumeric_draws_nothing) << c.xf << c.fill;
  }
  // Each locked spelling gives protection_of's text. Readers that read it alike give one reading;
  // otherwise the readings are joined with " | ", as " 1" and "on" show.
  const struct {
    const char* locked;
    const char* readings;
  } protections[] = {
      {"1", ViewStyles::kPlainProtection.data()},
      {" true ", "unlocked/unlocked"},
      {"&#160;true", "unlocked/unlocked"},
      {"TRUE", "unlocked/unlocked"},
      {" 1", "locked/locked | unlocked/unlocked"},
      {"on", "locked/locked | unlocked/unlocked"},
  };
  for (const auto& c : protections) {
    // The xf holds only a protection element, so format 1 differs from format 0 in nothing but its
    // locked text.
    const ViewStyles styles = styles_with(("<xf><protection locked=\"" + std::string(c.locked) + "\"/></xf>").c_str());
    EXPECT_EQ(styles.protection_of(1), c.readings) << c.locked;
  }

  // A painted blank past the data, dropped as if its format drew nothing.
  const std::string past = sheet("<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\" s=\"1\"/></row></sheetData>");
  const std::string gone = sheet("<sheetData>" + kData + "</sheetData>");
  const std::string solid = "<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill>";
  const std::string protection = "<sheetProtection sheet=\"1\"/>";
  // The "x" fill id is read by no reader, so format 1 draws nothing for both, and used_range
  // passes the dropped blank. In the protected case, compare_look checks protection before any
  // allowance: both readers take " true " as unlocked, while the copy's unstyled B30 is locked.
  judge_pairs({
      {"a fill id written as a decimal", past, gone, used_range(), styles_with("<xf fillId=\"2.0\"/>", solid.c_str()),
       "LibreOffice: B30 shows nothing in format 1, the copy nothing in format 0"},
      {"a border id written as a decimal", past, gone, used_range(), styles_with("<xf borderId=\"1.0\"/>"),
       "LibreOffice: B30"},
      {"a colour without a pattern", past, gone, used_range(),
       styles_with("<xf fillId=\"2\"/>", "<patternFill><fgColor rgb=\"FFFF0000\"/></patternFill>"), "Gnumeric: B30"},
      {"a fill id that no reader reads", past, gone, used_range(), styles_with("<xf fillId=\"x\"/>", solid.c_str()),
       nullptr},
      {"an unlocked blank of a protected sheet, locked spelt with spaces",
       sheet("<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\" s=\"1\"/></row></sheetData>" + protection),
       sheet("<sheetData>" + kData + "</sheetData>" + protection), used_range(),
       styles_with("<xf><protection locked=\" true \"/></xf>"),
       "LibreOffice, Gnumeric: B30 is protected unlocked/unlocked, in the copy locked/locked"},
  });
}

// Gnumeric fills a cell white where its format's own fill is a pattern
// without a type or colour, and the cells the worksheet does not write
// where the Normal cell style's is: a format draws nothing for it when it
// is white exactly where those cells are.
TEST(SheetViewJudgeTest, TypelessPatternsAsGnumericPaintsThem) {
  // Fill 0 is a pattern with no type, and fill 1 has pattern none.
  const std::string fills = "<fills><fill><patternFill/></fill><fill><patternFill patternType=\"none\"/></fill></fills>";
  // Cell styles: 0 on fill 0, 1 on fill 1. Formats: 0 on fill 0, 1 on fill 1, 2 on fill 1 and 3 on
  // fill 0, the last two based on cell style 1.
  const auto styles_with = [&fills](const char* cell_styles) {
    return ViewStyles::read("<styleSheet>" + fills + "<borders><border/></borders><cellStyleXfs><xf fillId=\"0\"/>"
                            "<xf fillId=\"1\"/></cellStyleXfs><cellXfs><xf fillId=\"0\"/><xf fillId=\"1\"/>"
                            "<xf fillId=\"1\" xfId=\"1\"/><xf fillId=\"0\" xfId=\"1\"/></cellXfs>" + cell_styles +
                            "</styleSheet>");
  };
  const struct {
    const char* what;
    const char* cell_styles;
    std::set<std::uint32_t> gnumeric_draws_nothing;
  } cases[] = {
      {"Normal on the typeless fill", "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>", {0, 3}},
      {"Normal on 'none'", "<cellStyles><cellStyle name=\"Normal\" xfId=\"1\" builtinId=\"0\"/></cellStyles>", {1, 2}},
      {"no Normal", "", {1, 2}},
      {"a builtinId with a space", "<cellStyles><cellStyle xfId=\"0\" builtinId=\" 0\"/></cellStyles>", {1, 2}},
      {"the last Normal counts", "<cellStyles><cellStyle xfId=\"1\" builtinId=\"0\"/><cellStyle xfId=\"0\" builtinId=\"0\"/></cellStyles>", {0, 3}},
  };
  // The positions that nothing styles draw nothing in every case.
  for (const auto& c : cases) {
    // kReaders[1]'s set follows the cell style chosen as Normal. Where that is cell style 0,
    // formats 0 and 3 on the typeless fill draw nothing. Where it is cell style 1, or no Normal is
    // read, formats 1 and 2 do. Both sets include kUnstyledViewStyle.
    const ViewStyles styles = styles_with(c.cell_styles);
    std::set<std::uint32_t> gnumeric = c.gnumeric_draws_nothing;
    gnumeric.insert(kUnstyledViewStyle);
    EXPECT_EQ(styles.as_read_by(1).render_nothing, gnumeric) << c.what;
    // kReaders[0] draws nothing for every format here, whichever Normal the sheet names.
    EXPECT_EQ(styles.as_read_by(0).render_nothing, (std::set<std::uint32_t>{0, 1, 2, 3, kUnstyledViewStyle}))
        << c.what;
  }

  // A blank past the data dropped where the Normal cell style is white, as
  // openpyxl writes it.
  const auto past = [](const char* style) {
    // B30 is past the data, so used_range may drop it only where its format draws nothing for a
    // reader.
    return sheet("<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\" s=\"" + style + "\"/></row></sheetData>");
  };
  const std::string gone = sheet("<sheetData>" + kData + "</sheetData>");
  // The Normal cell style sits on the typeless fill 0. For kReaders[1], format 1 (none) then
  // differs from the unstyled positions, while format 3 matches them.
  const ViewStyles normal_white = styles_with("<cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/></cellStyles>");
  judge_pairs({
      {"a format of 'none'", past("1"), gone, used_range(), normal_white, "Gnumeric: B30"},
      {"a white format based on another cell style", past("3"), gone, used_range(), normal_white, nullptr},
  });
}

// A position that nothing styles shows the Normal cell style's format:
// format 0 stands for it only where it draws and protects alike. Cell
// style format 0 is plain, 1 yellow, 2 unlocked; fill 2 holds two
// patterns, of which the last counts.
TEST(SheetViewJudgeTest, PositionsThatNothingStylesShowTheNormalStyle) {
  // Fills: 0 none, 1 solid, 2 as given. Borders: 0 empty, 1 thin. Cell styles: 0 plain, 1 on the
  // solid fill, 2 unlocked. The test supplies formats and Normal.
  const auto styles_with = [](const std::string& cell_xfs, const std::string& cell_styles,
                              const std::string& fill2 = "<patternFill/>") {
    return ViewStyles::read(
        "<styleSheet><fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"solid\"/>"
        "</fill><fill>" + fill2 + "</fill></fills><borders><border/><border><left style=\"thin\"/></border></borders>"
        "<cellStyleXfs><xf/><xf fillId=\"1\"/><xf><protection locked=\"0\"/></xf></cellStyleXfs><cellXfs>" +
        cell_xfs + "</cellXfs><cellStyles>" + cell_styles + "</cellStyles></styleSheet>");
  };
  // A Normal cell style on the given cell-style xf id.
  const auto normal_on = [](const char* xf_id) {
    return std::string("<cellStyle name=\"Normal\" xfId=\"") + xf_id + "\" builtinId=\"0\"/>";
  };
  const struct {
    const char* what;
    ViewStyles styles;
    // by_reader must hold one flag per modelled reader, since the check below indexes it up to
    // kReaderCount.
    std::vector<bool> by_reader;  // format0_as_unstyled for LibreOffice, Gnumeric
  } cases[] = {
      {"both plain", styles_with("<xf/>", normal_on("0")), {true, true}},
      {"format 0 yellow", styles_with("<xf fillId=\"1\"/>", normal_on("0")), {false, false}},
      {"format 0 with a border", styles_with("<xf borderId=\"1\"/>", normal_on("0")), {false, false}},
      {"Normal yellow, format 0 plain", styles_with("<xf xfId=\"1\" fillId=\"0\"/>", normal_on("1")),
       {false, false}},
      {"Normal yellow, format 0 its very fill", styles_with("<xf xfId=\"1\" fillId=\"1\"/>", normal_on("1")),
       {true, true}},
      {"Normal unlocked", styles_with("<xf xfId=\"2\"/>", normal_on("2")), {false, false}},
      {"both unlocked", styles_with("<xf xfId=\"2\"><protection locked=\"0\"/></xf>", normal_on("2")),
       {true, true}},
      // Gnumeric fills format 0's typeless fill 2 white, and the positions
      // that nothing styles where the Normal style's fill is one.
      {"format 0 typeless under a plain Normal", styles_with("<xf fillId=\"2\"/>", normal_on("0")), {true, false}},
      {"format 0 typeless under a Normal without xfId",
       styles_with("<xf fillId=\"2\"/>", "<cellStyle name=\"Normal\" builtinId=\"0\"/>"), {true, false}},
      {"a typeless pattern before the pattern none", styles_with("<xf fillId=\"2\"/>", normal_on("0"),
                                                                "<patternFill/><patternFill patternType=\"none\"/>"),
       {true, true}},
      {"the pattern none before a typeless one", styles_with("<xf fillId=\"2\"/>", normal_on("0"),
                                                            "<patternFill patternType=\"none\"/><patternFill/>"),
       {true, false}},
  };
  for (const auto& c : cases) {
    // format0_as_unstyled holds only where format 0 both draws and protects as the Normal style
    // does. A yellow or bordered format 0, a yellow or unlocked Normal under a plain format 0, and
    // so on, all turn it off.
    for (std::size_t reader = 0; reader < kReaderCount; ++reader) {
      EXPECT_EQ(c.styles.as_read_by(reader).format0_as_unstyled, c.by_reader[reader]) << c.what << ", " << reader;
    }
  }
  // A Normal whose xfId is missing or does not read is none to Gnumeric,
  // not cell style format 0, here on the typeless fill as format 0 is.
  for (const char* normal : {"<cellStyle builtinId=\"0\"/>", "<cellStyle xfId=\"0 \" builtinId=\"0\"/>"}) {
    const ViewStyles styles = ViewStyles::read(
        "<styleSheet><fills><fill><patternFill/></fill></fills><borders><border/></borders><cellStyleXfs><xf/>"
        "</cellStyleXfs><cellXfs><xf/></cellXfs><cellStyles>" + std::string(normal) + "</cellStyles></styleSheet>");
    EXPECT_FALSE(styles.as_read_by(1).format0_as_unstyled) << normal;
    EXPECT_FALSE(styles.as_read_by(1).render_nothing.count(0)) << normal;
  }

  // B2 of format 0 inside the data, dropped.
  const std::string source = sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>1</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"/><c r=\"C2\"><v>1</v></c></row>"
                                   "</sheetData>");
  std::string copy = source;
  // 11 is the length of the B2 element, so only that blank is cut from the copy.
  copy.replace(copy.find("<c r=\"B2\"/>"), 11, "");
  const std::string protection = "<sheetProtection sheet=\"1\"/>";
  // Takes the XML by value and puts the sheetProtection element before the root's closing tag.
  const auto protect = [&protection](std::string xml) {
    return xml.insert(xml.find("</worksheet>"), protection);
  };
  // With a yellow format 0, format0_as_unstyled is false for both readers. The copy's empty B2
  // then counts as kUnstyledViewStyle, so the fault names the Normal style's format. With format 0
  // unlocked on a protected sheet, protection is compared first and faults.
  judge_pairs({
      {"format 0 as the Normal style", source, copy, ViewAllowances{}, styles_with("<xf/>", normal_on("0")), nullptr},
      {"format 0 yellow", source, copy, ViewAllowances{}, styles_with("<xf fillId=\"1\"/>", normal_on("0")),
       "LibreOffice, Gnumeric: B2 shows nothing in format 0, the copy nothing in the Normal style's format"},
      {"the Normal style yellow", source, copy, ViewAllowances{},
       styles_with("<xf xfId=\"1\" fillId=\"0\"/>", normal_on("1")), "B2 shows nothing in format 0"},
      {"format 0 typeless, Gnumeric's Normal plain", source, copy, ViewAllowances{},
       styles_with("<xf fillId=\"2\"/>", "<cellStyle name=\"Normal\" builtinId=\"0\"/>"), "Gnumeric: B2"},
      {"format 0 unlocked on a protected sheet", protect(source), protect(copy), ViewAllowances{},
       styles_with("<xf><protection locked=\"0\"/></xf>", normal_on("0")),
       "B2 is protected unlocked/unlocked, in the copy locked/locked"},
  });
}

TEST(SheetViewJudgeTest, ProtectionAsReadersTakeIt) {
  // Cell style 1 is unlocked. Formats: 0 plain; 1 unlocked with applyProtection; 2 hidden spelt
  // with spaces; 3 on cell style 1 with no protection of its own; 4 on cell style 1 with an empty
  // protection element; 5 locked; 6 centred across cells.
  const ViewStyles styles = ViewStyles::read(
      "<styleSheet><cellStyleXfs><xf/><xf><protection locked=\"0\"/></xf></cellStyleXfs><cellXfs>"
      "<xf/><xf applyProtection=\"1\"><protection locked=\"false\"/></xf><xf><protection hidden=\" 1 \"/></xf>"
      "<xf xfId=\"1\"/><xf xfId=\"1\"><protection/></xf><xf><protection locked=\"1\"/></xf>"
      "<xf><alignment horizontal=\"centerContinuous\"/></xf></cellXfs></styleSheet>");
  EXPECT_EQ(styles.protection_of(0), ViewStyles::kPlainProtection);
  EXPECT_EQ(styles.protection_of(1), "unlocked/unlocked") << "applyProtection changes no reading";
  // Where readings differ, protection_of gives each reader's text in turn, joined with " | ".
  EXPECT_EQ(styles.protection_of(2), "locked hidden/locked hidden | locked/locked")
      << "hidden=\" 1 \" hides the formula for one reader only";
  // Without its own element, one reader takes the defaults and the other takes cell style 1's
  // unlocked flag.
  EXPECT_EQ(styles.protection_of(3), "locked/unlocked") << "without its own, some take the cell style's";
  EXPECT_EQ(styles.protection_of(4), ViewStyles::kPlainProtection) << "its own, with the defaults";
  EXPECT_EQ(styles.protection_of(5), ViewStyles::kPlainProtection);
  // An id with no entry falls back to kPlainProtection, as protection_of does for any format not
  // in the map.
  EXPECT_EQ(styles.protection_of(99), ViewStyles::kPlainProtection);
  EXPECT_EQ(styles.centre_across, (std::set<std::uint32_t>{6}));
}

// What an empty cell does besides drawing, lost in copies that the worksheet
// passes once wrote: each source is judged against such a copy (the fault
// named) and against one that keeps it (no fault).
TEST(SheetViewJudgeTest, CopiesThatLoseWhatEmptyCellsDo) {
  // Format 2 both carries text and centres across. Format 3 is unlocked for both readers, and
  // format 4 is unlocked for one only. All four formats draw nothing apart from format 2's carried
  // text.
  ViewStyles styles = plain({0, 2, 3, 4}, {2});
  styles.centre_across = {2};
  styles.protection = {{3, "unlocked/unlocked"}, {4, "locked/unlocked"}};
  const std::string protection = "<sheetProtection sheet=\"1\"/>";
  // B30 in unlocked format 3 lies past the data, so used_range would drop it if protection were
  // not judged.
  const std::string unlocked = "<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\" s=\"3\"/></row></sheetData>";
  const std::string gone = "<sheetData>" + kData + "</sheetData>";
  const std::string column = "<cols><col min=\"2\" max=\"2\" width=\"9\" style=\"3\"/></cols>";
  const std::string locked_column = "<cols><col min=\"2\" max=\"2\" width=\"9\" style=\"0\"/></cols>";
  // The flags some writers put on every sheet, protected or not.
  const std::string flags_only = "<sheetProtection objects=\"1\" selectUnlockedCells=\"1\"/>";
  // Column B is unlocked, while the locked blank B30 overrides it at that one position.
  const std::string locked_in_column =
      column + "<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\" s=\"0\"/></row></sheetData>";
  const std::string centred = "<cols><col min=\"5\" max=\"6\" width=\"9\" style=\"2\"/></cols>";
  // D10's value in format 2 is laid across E10 and F10, whose own format 2 must stay for
  // compare_position to pass.
  const std::string title = centred + "<sheetData><row r=\"10\"><c r=\"D10\" s=\"2\"><v>1</v></c>"
                                      "<c r=\"E10\" s=\"2\"/><c r=\"F10\" s=\"2\"/></row></sheetData>";
  // B30 holds only an extension list. The pairs below expect it to read as holding a value.
  const std::string extension =
      "<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\"><extLst><ext uri=\"{0}\"/></extLst></c></row></sheetData>";
  // Traces: compare_look checks protection before any allowance, so neither reduction excuses the
  // unlocked B30. On an unprotected sheet, format 3 draws nothing and may go. Format 4 is locked
  // for one reader, so it still differs. Under taken_full, column B positions without a source
  // cell are skipped, but B30 had a cell and is judged. E10's centred-across cell faults in
  // compare_position before its look is compared. The extension cell's content is a value, so
  // dropping or changing it is a content fault.
  judge_pairs({
      {"1: an unlocked cell of a protected sheet dropped", sheet(unlocked + protection), sheet(gone + protection),
       used_range(), styles, "B30 is protected unlocked/unlocked, in the copy locked/locked"},
      {"1: the same under the painted-cells rule", sheet(unlocked + protection), sheet(gone + protection),
       aggressive(), styles, "B30 is protected"},
      {"1: kept", sheet(unlocked + protection), sheet(unlocked + protection), used_range(), styles, nullptr},
      {"1: dropped where the sheet is not protected", sheet(unlocked), sheet(gone), used_range(), styles, nullptr},
      {"1: unlocked through its cell style in one reading", sheet(unlocked + protection),
       sheet("<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\" s=\"4\"/></row></sheetData>" + protection),
       used_range(), styles, "B30 is protected"},
      {"1: a locked cell in an unlocked column dropped", sheet(locked_in_column + protection),
       sheet(column + gone + protection), used_range(), styles, "B30 is protected"},
      {"1: dropped where the protection flags leave the sheet flag out", sheet(unlocked + flags_only),
       sheet(gone + flags_only), used_range(), styles, nullptr},
      {"1: dropped where the sheet flag is false", sheet(unlocked + "<sheetProtection sheet=\"0\"/>"),
       sheet(gone + "<sheetProtection sheet=\"0\"/>"), used_range(), styles, nullptr},
      {"1: dropped where some reader takes the sheet flag for true",
       sheet(unlocked + "<sheetProtection sheet=\" 0 \"/>"), sheet(gone + "<sheetProtection sheet=\" 0 \"/>"),
       used_range(), styles, "B30 is protected"},
      {"1: an unlocked column restyled where it is taken as full", sheet(column + "<sheetData>" + kData +
                                                                        "</sheetData>" + protection),
       sheet(locked_column + "<sheetData>" + kData + "</sheetData>" + protection), taken_full(used_range(), {2}),
       styles, nullptr},
      {"1: its unlocked cell dropped there", sheet(column + unlocked + protection),
       sheet(locked_column + gone + protection), taken_full(used_range(), {2}), styles, "B30 is protected"},
      {"4: blanks centred across as their column is, dropped", sheet(title),
       sheet(centred + "<sheetData><row r=\"10\"><c r=\"D10\" s=\"2\"><v>1</v></c></row></sheetData>"),
       used_range(), styles, "E10 lays the text beside it across itself"},
      {"4: kept", sheet(title), sheet(title), used_range(), styles, nullptr},
      {"5: a cell's extension list dropped", sheet(extension), sheet(gone), aggressive(), styles,
       "B30 shows a value"},
      {"5: a cell's extension list changed", sheet(extension),
       sheet("<sheetData>" + kData + "<row r=\"30\"><c r=\"B30\"><extLst/></c></row></sheetData>"),
       aggressive(), styles, "another value"},
  });
}

// Readers that trust the dimension read no cell outside it.
TEST(SheetViewJudgeTest, CellsOutsideTheCopysDimension) {
  // A1 holds a value, and the blank C3 in format 2 sets the rows and columns any dimension must
  // cover.
  const std::string cells = "<sheetData>" + kData + "<row r=\"3\"><c r=\"C3\" s=\"2\"/></row></sheetData>";
  // The dimension element comes before the cells, with its reference written as given.
  const auto with = [&cells](const char* ref) { return sheet("<dimension ref=\"" + std::string(ref) + "\"/>" + cells); };
  // Traces: a copy dimension of A1:B3 leaves C3 out, which faults. Where the source's A1:B2 also
  // left C3 out, C3 is excused. Under a copy dimension of C3 alone, A1 faults because it lay
  // inside the source's. A source without a dimension excuses nothing. A missing or unreadable
  // copy dimension, or one inside extLst, skips the check, because dimension() returns on an empty
  // copy dimension.
  judge_pairs({
      {"inside", with("A1:C3"), with("A1:C3"), {}, {}, nullptr},
      {"a blank left outside", with("A1:C3"), with("A1:B3"), {}, {}, "C3 lies outside the copy's dimension"},
      {"outside in the source already", with("A1:B2"), with("A1:B2"), {}, {}, nullptr},
      {"outside in the source already, another left out", with("A1:B2"), with("C3"), {}, {},
       "A1 lies outside"},
      {"a source without one", sheet(cells), with("A1:B3"), {}, {}, "C3 lies outside"},
      {"a copy without one", with("A1:C3"), sheet(cells), {}, {}, nullptr},
      {"a ref that does not read", with("A1:C3"), with("A1:C"), {}, {}, nullptr},
      {"only the worksheet's own",
       sheet("<dimension ref=\"A1:C3\"/>" + cells + "<extLst><ext><dimension ref=\"A1:C3\"/></ext></extLst>"),
       sheet("<dimension ref=\"A1:C3\"/>" + cells + "<extLst><ext><dimension ref=\"A1\"/></ext></extLst>"), {}, {},
       nullptr},
  });
}

}  // namespace
}  // namespace korvane::testing
