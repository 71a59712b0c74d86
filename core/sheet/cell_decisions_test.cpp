/*
 * Checks the decisions that a worksheet rewrite and its verification share: when a row or a c
 * element may be left out, which style a column carries, how a dimension tag is rebuilt and how
 * far the planned dimension is widened. Small builders put together a SheetOp from limits, an
 * empty-cell rule, format-0 roles and hoisted, centred or protecting styles. A SheetScan is built
 * either by hand or with testing::scan_text over worksheet text. Most tests run a table of named
 * cases through one function and print the name on failure, so each row reads as one rule. The
 * dimension tests set one scan extent or column tally at a time, so the expected result shows
 * which widening rule reached it.
 */
#include "sheet/cell_decisions.h"

#include <gtest/gtest.h>

#include <limits>

#include "sheet/worksheet_tags.h"
#include "testing/worksheet_runs.h"

namespace korvane::sheet {
namespace {

// The Invisible rule, with `formats` as the ones that draw nothing; cell_may_go consults that set
// past the limits and, through invisible_set, for empty values.
EmptyCellRule invisible(styles::FormatSet formats) {
  return EmptyCellRule{EmptyCellRule::Kind::Invisible, std::move(formats)};
}
// The All rule with no format listed as drawing nothing, so keeps_look_under_all keeps a blank
// only where an unstyled position paints.
EmptyCellRule all() { return EmptyCellRule{EmptyCellRule::Kind::All, {}}; }

// Limits without an empty-cell rule. (Not an optional rule parameter: g++ 12
// takes a moved-from empty optional's set for uninitialised at -O2.)
SheetOp limits(std::uint32_t last_row, std::uint32_t last_col) {
  // Each axis gets a limit only when nonzero, so limits(0, 0) leaves both open and, as the "no
  // limits" cases show, no cell counts as past them.
  SheetOp op;
  if (last_row != 0) op.last_row = last_row;  // 0: no limit
  if (last_col != 0) op.last_col = last_col;
  return op;
}
// The two-argument overload builds the limits first; the rule is moved in last.
SheetOp limits(EmptyCellRule rule, std::uint32_t last_row, std::uint32_t last_col) {
  SheetOp op = limits(last_row, last_col);
  op.empty_cells = std::move(rule);
  return op;
}
// Format 0 against a position that nothing styles.
SheetOp format0(SheetOp op, styles::Format0AsUnwritten alike) {
  // Takes the op by value and returns it changed, so it wraps any other builder, as
  // format0(limits(...), kDrawsApart) does below.
  op.roles.format0 = alike;
  return op;
}
// Each constant clears one of the three format-0 flags and keeps the other two, so a case shows
// one difference at a time: drawing, protecting, or an unstyled position that paints.
constexpr styles::Format0AsUnwritten kDrawsApart{false, true, true};
constexpr styles::Format0AsUnwritten kProtectsApart{true, false, true};
constexpr styles::Format0AsUnwritten kUnstyledPaints{true, true, false};

// With a last row of 10, a row goes only when its r reads as a number above 10 and it has no
// settings. Spans and a dyDescent extension attribute are not settings; ht is, and so is hidden
// even at 0. A missing r, an exponent or a minus sign gives no row number, so the row stays, while
// +12 reads as 12.
TEST(RowMayGo, OnlyBarePastTheLastRow) {
  SheetOp op;
  op.last_row = 10;
  // A default scan, so that only the tag decides each case.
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
  // Each case's text becomes a start tag, and its text is printed on failure.
  for (const auto& c : cases) {
    EXPECT_EQ(row_may_go(op, scan, xml::OwnedEvent(xml::EventKind::StartTag, c.tag).view()), c.may_go) << c.tag;
  }
  // A self-closing row far down: without op.last_row nothing counts as past, so even r=900 stays.
  const xml::OwnedEvent far(xml::EventKind::EmptyTag, "row r=\"900\"");
  EXPECT_FALSE(row_may_go(SheetOp{}, scan, far.view()));  // no last row: every row stays
}

// One cell_may_go case: the op, the cell's column and row (its row is never styled here), its s
// value, whether it has an end tag, and what was read inside it.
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

// The three contents the cases use: nothing read inside, a child element with no content such as
// an empty v, and content.
constexpr CellContent kBare{};
constexpr CellContent kEmptyValue{false, true, false};
constexpr CellContent kValue{true, true, false};

// In "invisible alike past the limits" the op allows 10 rows and 3 columns, so Z900 is past both;
// its style 4 differs from the format 0 it inherits, yet both are in the invisible set {0, 4}, so
// it goes. Inside limits of 1000 and 100 the same cell must match exactly, and it stays.
TEST(CellMayGo, Rules) {
  // Dropping empty strings with no empty-cell rule: invisible_set is then empty, so an empty value
  // goes only where its style is exactly what it inherits.
  SheetOp strings;
  strings.drop_empty_strings = true;
  // Limits of 1000 rows and 100 columns keep B2 inside them, so only the empty-string rule judges
  // it; with formats 0 and 4 drawing nothing, an empty value of style 4 goes.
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
  // One default scan serves every case, so the answers turn on the op and the cell alone.
  const SheetScan scan;
  for (const CellCase& c : cases) {
    EXPECT_EQ(cell_may_go(c.op, scan, {c.column, c.row, false, 0}, {c.style, c.open, c.content}), c.may_go) << c.what;
  }
}

// The anchored extent reaches row 50 and column 10. A blank inside it stays under the All rule
// even past the limits, even of format 0; column 11 lies outside and goes. The empty-string rule
// is asked before the anchored check, so an empty value of format 0 at E40 still goes, while one
// of style 3 stays because it does not match what it inherits.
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

// Column 2 gets style 7 by hoisting and 5 from the col element, and column_style returns the
// hoisted one, so a cell of style 7 matches and one of 5 does not. Column 3 keeps the col
// element's 5; column 4 has no style at all.
TEST(CellMayGo, RowAndColumnStyles) {
  SheetOp op = limits(invisible({}), 1, 1);
  op.hoisted_styles = {{2, 7}};
  SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"2\" max=\"3\" style=\"5\"/></cols><sheetData/></worksheet>");
  EXPECT_TRUE(cell_may_go(op, scan, {2, 9, false, 0}, {7, false, kBare}));   // the hoisted style wins
  EXPECT_FALSE(cell_may_go(op, scan, {2, 9, false, 0}, {5, false, kBare}));
  EXPECT_TRUE(cell_may_go(op, scan, {3, 9, false, 0}, {5, false, kBare}));   // the col element's
  // The cell matches its row's style 6 but not its column's 5, so it stays; in unstyled column 4
  // the row's style alone is inherited, and the cell goes.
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
  // Column 5 carries style 2, which paints, and column 6 style 1, which draws nothing; every case
  // stands in row 9, past the one-row limit.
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
  // Worked case: column 4, style 0, row style 2. Format 0 is in the invisible set but 2 is not, so
  // keeps_look_under_all answers yes and the cell stays.
  for (const auto& c : cases) {
    EXPECT_EQ(cell_may_go(op, scan, {c.column, 9, c.row_styled, c.row_style}, {c.style, false, kBare}), c.may_go)
        << c.what;
  }
}

// Column 5 carries the centring style 3, so each case's cell repeats its column's format.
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
  // Each case first goes while no format centres, then the same cell stays once style 3 centres;
  // `c` is a copy, so setting its roles leaves the table unchanged.
  for (auto c : cases) {
    EXPECT_TRUE(cell_may_go(c.op, scan, {5, 9, false, 0}, {3, c.open, c.content})) << c.what << ": not centred";
    c.op.roles.centred = {3};
    EXPECT_FALSE(cell_may_go(c.op, scan, {5, 9, false, 0}, {3, c.open, c.content})) << c.what;
  }
  // A style that does not read may be, to a reader, the format that centres.
  SheetOp past = limits(all(), 1, 1);
  // At unstyled column 4, under All and past the limits, this cell goes while no format centres
  // and stays as soon as one does, though its own style is not that format.
  const CellFacts unreadable{4294967295u, false, kBare};
  EXPECT_TRUE(cell_may_go(past, scan, {4, 9, false, 0}, unreadable));
  past.roles.centred = {3};
  EXPECT_FALSE(cell_may_go(past, scan, {4, 9, false, 0}, unreadable));
}

TEST(CellMayGo, ProtectionOnAProtectedSheet) {
  // Formats 0, 1, 2 and 5 draw nothing; 1 and 5 are unlocked, 2 unlocked
  // in one reading only, 3 paints and is unlocked like 1.
  SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"5\" max=\"5\" style=\"1\"/></cols><sheetData/>"
      "<sheetProtection sheet=\"1\"/></worksheet>");
  ASSERT_TRUE(scan.protected_sheet);
  // The centred set is left empty, so only look and protection are at stake; styles 1, 2, 3 and 5
  // get protection entries.
  const CellRoles roles{{}, {{1, 0b01'01'01}, {2, 0b01'00'00}, {3, 0b01'01'01}, {5, 0b01'01'01}}};
  // Formats 0, 1, 2 and 5 draw nothing. In "locked in an unlocked column", a cell of format 0 in
  // column 5 of style 1 matches its column's look, but its protection differs, so it stays.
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
      // A style that does not read may be any format to a reader.
      {"an unreadable style in a row that may be styled, All rule", limits(all(), 1, 1), 4, 4294967295u, true,
       4294967295u, kBare, false},
      {"a locked blank in a row that may be unlocked, All rule", limits(all(), 1, 1), 4, 0, true, 4294967295u,
       kBare, false},
  };
  for (auto c : cases) {
    c.op.roles = roles;
    const CellPlace place{c.column, 9, c.row_styled, c.row_style};
    // A case with an empty value has children, so it is given an end tag too: that is the form the
    // empty-string rule answers for.
    const bool open = c.content.has_children;
    EXPECT_EQ(cell_may_go(c.op, scan, place, {c.style, open, c.content}), c.may_go) << c.what;
    // Where the sheet is not protected, protection does nothing.
    scan.protected_sheet = false;
    // The only case of style 4 already goes, so with protection off every case is expected to go:
    // each cell that stays does so only through its protection. The flag is restored after the
    // check, so the next case starts protected.
    EXPECT_EQ(cell_may_go(c.op, scan, place, {c.style, open, c.content}), c.style != 4 || c.may_go) << c.what;
    scan.protected_sheet = true;
  }
}

// Readers show a position that nothing styles in the Normal cell style's
// format: a blank of format 0 there is what it inherits only where format
// 0 draws and protects as that format.
TEST(CellMayGo, Format0AgainstTheNormalCellStyle) {
  // Column 5 is styled with format 0 itself, so a blank there inherits format 0 even where format
  // 0 draws apart from an unstyled position.
  SheetScan scan = testing::scan_text(
      "<worksheet><cols><col min=\"5\" max=\"5\" style=\"0\"/></cols><sheetData/></worksheet>");
  // Inside the limits, with empty values dropped and formats 0 and 4 drawing nothing; under
  // kDrawsApart, an empty value of format 0 in unstyled column 4 stays.
  SheetOp strings = limits(invisible({0, 4}), 1000, 100);
  strings.drop_empty_strings = true;
  const struct {
    const char* what;
    SheetOp op;
    std::uint32_t column, style;
    bool row_styled;
    CellContent content;
    bool may_go;
  } cases[] = {
      {"format 0 drawing apart, inside the limits", format0(limits(invisible({4}), 1000, 100), kDrawsApart), 4, 0,
       false, kBare, false},
      {"format 0 drawing alike, inside the limits", limits(invisible({4}), 1000, 100), 4, 0, false, kBare, true},
      {"format 0 drawing apart, in a row of format 0", format0(limits(invisible({4}), 1000, 100), kDrawsApart), 4,
       0, true, kBare, true},
      {"format 0 drawing apart, in a column of format 0", format0(limits(invisible({4}), 1000, 100), kDrawsApart),
       5, 0, false, kBare, true},
      {"an invisible format past the limits, format 0 drawing apart",
       format0(limits(invisible({0, 4}), 1, 1), kDrawsApart), 4, 4, false, kBare, false},
      {"an empty value of format 0 drawing apart", format0(strings, kDrawsApart), 4, 0, false, kEmptyValue, false},
      {"format 0 drawing apart, All rule past the limits", format0(limits(all(), 1, 1), kDrawsApart), 4, 0, false,
       kBare, true},
      // Which formats draw nothing is not known where unstyled positions paint.
      {"unstyled positions that paint, All rule past the limits", format0(limits(all(), 1, 1), kUnstyledPaints), 4,
       4, false, kBare, false},
      {"unstyled positions that paint, a styled row", format0(limits(all(), 1, 1), kUnstyledPaints), 4, 4, true,
       kBare, true},
      {"unstyled positions that paint as format 0 does", format0(limits(all(), 1, 1), kUnstyledPaints), 4, 0, false,
       kBare, true},
  };
  for (const auto& c : cases) {
    const CellFacts cell{c.style, c.content.has_children, c.content};
    // Every row passed here has style 0, so row_styled alone says whether the cell inherits format
    // 0 from its row.
    EXPECT_EQ(cell_may_go(c.op, scan, {c.column, 9, c.row_styled, 0}, cell), c.may_go) << c.what;
  }
  // Protection counts on a protected sheet alone.
  const CellPlace unstyled{4, 9, false, 0};
  const CellFacts blank{0, false, kBare};
  // With kProtectsApart, an unstyled position protects otherwise than format 0. On a protected
  // sheet a format-0 blank in column 4 stays, yet in a row of format 0 it inherits format 0 and
  // goes.
  for (const SheetOp& op : {format0(limits(invisible({0}), 1000, 100), kProtectsApart),
                            format0(limits(all(), 1, 1), kProtectsApart)}) {
    scan.protected_sheet = false;
    EXPECT_TRUE(cell_may_go(op, scan, unstyled, blank));
    scan.protected_sheet = true;
    EXPECT_FALSE(cell_may_go(op, scan, unstyled, blank));
    EXPECT_TRUE(cell_may_go(op, scan, {4, 9, true, 0}, blank)) << "in a row of format 0";
  }
}

// Attributes other than ref keep their order and ref goes last. A prefixed name is kept, a
// single-quoted value comes back double-quoted with its quote escaped, and column 28 is written
// AB.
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
    // Both the raw text and the kind are compared, so a start tag is never turned into an empty
    // one.
    const xml::OwnedEvent planned = planned_dimension(xml::OwnedEvent(c.kind, c.tag).view(), c.column, c.row);
    EXPECT_EQ(planned.raw(), c.expected);
    EXPECT_EQ(planned.kind(), c.kind);
  }
}

// A worksheet whose last cell is CV1000, with the operation's limits and
// planned dimension at A1 and one blank area of the scan at G60.
constexpr Dimension kPlanned{1, 1};
// Dimension lists the last column first: 7 and 60 name G60, and kBlankColumn is that same column
// 7.
constexpr Dimension kBlankArea{7, 60};
constexpr std::uint32_t kBlankColumn = 7;

// Plans the dimension on an op built elsewhere; without a plan dimension_to_write returns nothing,
// as the "nothing planned" case checks.
SheetOp planned(SheetOp op, Dimension dimension = kPlanned) {
  op.dimension = dimension;
  return op;
}
// Limits of one row and one column and no empty-cell rule, so every blank past them stays and the
// dimension reaches the whole sheet.
SheetOp planned() { return planned(limits(1, 1)); }
SheetOp planned(EmptyCellRule rule) { return planned(limits(std::move(rule), 1, 1)); }
// The All rule, with the formats that draw nothing.
EmptyCellRule all_drawing_nothing(styles::FormatSet invisible) {
  return EmptyCellRule{EmptyCellRule::Kind::All, std::move(invisible)};
}
SheetOp dropping_empty_strings(SheetOp op) {
  op.drop_empty_strings = true;
  return op;
}
// Hoists `style` onto the blank area's column, the one that blanks_of_style tallies.
SheetOp hoisting(SheetOp op, std::uint32_t style) {
  op.hoisted_styles[kBlankColumn] = style;
  return op;
}
SheetOp centring(SheetOp op, std::uint32_t style) {
  op.roles.centred.insert(style);
  return op;
}
// Any entry makes roles.protections nonempty; the widening rules ask only whether the map is
// empty, not what it holds.
SheetOp protecting(SheetOp op, std::uint32_t style) {
  op.roles.protections[style] = 1;
  return op;
}

// Last cell CV1000: rules that cover the whole sheet widen to 1000 rows and 100 columns, and
// clipped never lets an extent exceed them.
SheetScan sheet_to_cv1000() {
  SheetScan scan;
  scan.max_row = 1000;
  scan.max_col = 100;
  return scan;
}
// The scan with one of its extents at the blank area.
SheetScan blank_area_in(Extent SheetScan::*extent) {
  SheetScan scan = sheet_to_cv1000();
  scan.*extent = Extent{kBlankArea.last_row, kBlankArea.last_col};
  return scan;
}
// The scan with blanks of one style in the blank area's column, down to its row.
SheetScan blanks_of_style(std::uint32_t style) {
  SheetScan scan = sheet_to_cv1000();
  scan.column_tallies[kBlankColumn].blank_styles[style] = BlankStyleTally{1, kBlankArea.last_row};
  return scan;
}
// Anchors far past the last cell; the anchored rule clips them to the sheet's own CV1000.
SheetScan anchored_over_the_whole_grid() {
  SheetScan scan = sheet_to_cv1000();
  scan.anchored_extent = Extent{1048576, 16384};
  return scan;
}
SheetScan on_protected_sheet(SheetScan scan) {
  scan.protected_sheet = true;
  return scan;
}

// "Blanks under a hoisted style" goes three ways. Under Invisible, the look decides, and the
// hoisted column's blanks widen the dimension to G60. Under All, neither look nor protection
// decides, and the dimension stays at A1. Dropping empty strings, or protecting the sheet, brings
// the blanks back.
TEST(DimensionToWrite, EachRuleWidensToWhatItKeeps) {
  const struct {
    const char* rule;
    SheetOp op;
    SheetScan scan;
    std::optional<Dimension> expected;
  } cases[] = {
      {"nothing planned", limits(all(), 1, 1), blank_area_in(&SheetScan::content_extent), std::nullopt},
      {"never narrower than planned", planned(limits(all(), 1, 1), Dimension{200, 3000}), sheet_to_cv1000(),
       Dimension{200, 3000}},
      {"cells with content", planned(invisible({0})), blank_area_in(&SheetScan::content_extent), kBlankArea},
      {"cells inside the limits", planned(limits(all(), 60, 7)), sheet_to_cv1000(), kBlankArea},
      {"limits past the last cell", planned(limits(all(), 5000, 500)), sheet_to_cv1000(), Dimension{100, 1000}},
      {"no limits", planned(limits(all(), 0, 0)), sheet_to_cv1000(), Dimension{100, 1000}},
      {"anchored cells", planned(invisible({0})), blank_area_in(&SheetScan::anchored_extent), kBlankArea},
      {"anchored past the last cell", planned(all()), anchored_over_the_whole_grid(), Dimension{100, 1000}},
      {"every blank without an empty-cell rule", planned(), sheet_to_cv1000(), Dimension{100, 1000}},
      {"restyled blanks on a protected sheet", protecting(planned(all()), 4),
       on_protected_sheet(blank_area_in(&SheetScan::restyled_blank_extent)), kBlankArea},
      {"restyled blanks on an unprotected sheet", protecting(planned(all()), 4),
       blank_area_in(&SheetScan::restyled_blank_extent), kPlanned},
      {"restyled blanks where no format protects otherwise", planned(all()),
       on_protected_sheet(blank_area_in(&SheetScan::restyled_blank_extent)), kPlanned},
      {"restyled blanks on an unprotected sheet, Invisible rule", protecting(planned(invisible({0})), 4),
       blank_area_in(&SheetScan::restyled_blank_extent), kPlanned},
      {"blanks under a hoisted style, Invisible rule", hoisting(planned(invisible({0})), 5), blanks_of_style(2),
       kBlankArea},
      {"blanks under a hoisted style, All rule", hoisting(planned(all()), 5), blanks_of_style(2), kPlanned},
      {"blanks under a hoisted style where empty values go", hoisting(dropping_empty_strings(planned(all())), 5),
       blanks_of_style(2), kBlankArea},
      {"blanks under a hoisted style on a protected sheet", hoisting(protecting(planned(all()), 4), 5),
       on_protected_sheet(blanks_of_style(2)), kBlankArea},
      {"blanks without a hoisted style", planned(invisible({0})), blanks_of_style(2), kPlanned},
      {"centred blanks", centring(planned(all()), 2), blanks_of_style(2), kBlankArea},
      {"blanks of another style than the centred", centring(planned(all()), 3), blanks_of_style(2), kPlanned},
      {"blanks whose style does not read, where a format centres", centring(planned(all()), 3),
       blanks_of_style(4294967295u), kBlankArea},
      {"unpainting blanks under the All rule", planned(all()), blank_area_in(&SheetScan::unpainting_blank_extent),
       kBlankArea},
      {"unpainting blanks under the Invisible rule", planned(invisible({0})),
       blank_area_in(&SheetScan::unpainting_blank_extent), kPlanned},
      {"invisible blanks under a hoisted style that paints", hoisting(planned(all_drawing_nothing({2})), 5),
       blanks_of_style(2), kBlankArea},
      {"invisible blanks under a hoisted style that paints nothing", hoisting(planned(all_drawing_nothing({2, 5})), 5),
       blanks_of_style(2), kPlanned},
      {"visible blanks under a hoisted style that paints", hoisting(planned(all_drawing_nothing({3})), 5),
       blanks_of_style(2), kPlanned},
      // The scan judges blanks of format 0 as format 0.
      {"blanks of format 0 where it draws apart", format0(planned(invisible({0})), kDrawsApart), blanks_of_style(0),
       kBlankArea},
      {"blanks of format 0 where it draws alike", planned(invisible({0})), blanks_of_style(0), kPlanned},
      {"blanks of format 0 where it draws apart, All rule", format0(planned(all()), kDrawsApart), blanks_of_style(0),
       kPlanned},
      {"blanks of another format where format 0 draws apart", format0(planned(invisible({0})), kDrawsApart),
       blanks_of_style(2), kPlanned},
      {"blanks of format 0 protecting apart, protected sheet", format0(planned(all()), kProtectsApart),
       on_protected_sheet(blanks_of_style(0)), kBlankArea},
      {"blanks of format 0 protecting apart, unprotected sheet", format0(planned(all()), kProtectsApart),
       blanks_of_style(0), kPlanned},
      {"every cell where unstyled positions paint, All rule", format0(planned(all()), kUnstyledPaints),
       blanks_of_style(2), Dimension{100, 1000}},
      {"unstyled positions that paint, Invisible rule", format0(planned(invisible({})), kUnstyledPaints),
       blanks_of_style(2), kPlanned},
  };
  // The one case without a plan expects an empty optional; every other case expects a Dimension.
  for (const auto& c : cases) EXPECT_EQ(dimension_to_write(c.op, c.scan), c.expected) << c.rule;

  // Visible blanks and empty values stay wherever a blank is judged by its
  // look: not where the All rule drops every blank past the limits, unless
  // empty values go.
  const struct {
    const char* what;
    SheetOp op;
    Dimension expected;
  } by_look[] = {
      {"under the Invisible rule", planned(invisible({0})), kBlankArea},
      {"under the All rule", planned(all()), kPlanned},
      {"under the All rule where empty values go", dropping_empty_strings(planned(all())), kBlankArea},
  };
  // Runs the same three ops over the visible-blank and the empty-value extents in turn, since
  // look_decides gates both rules.
  for (Extent SheetScan::*blanks : {&SheetScan::visible_blank_extent, &SheetScan::empty_string_extent}) {
    for (const auto& c : by_look) {
      EXPECT_EQ(dimension_to_write(c.op, blank_area_in(blanks)), c.expected)
          << c.what << (blanks == &SheetScan::visible_blank_extent ? ", visible blanks" : ", empty values");
    }
  }
}

// The rules over what the scan of a worksheet finds. E20 is a blank of
// format 3: with an empty value, or in a column of that format beside G30,
// a blank of format 4, which draws nothing.
TEST(DimensionToWrite, WidensToTheScannedBlanksThatStay) {
  // E20 holds an empty v of style 3, an empty value whose format differs from that of the unstyled
  // position it stands in.
  const SheetScan empty_value = testing::scan_text(
      "<worksheet><dimension ref=\"A1:E20\"/><sheetData>"
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"20\"><c r=\"E20\" s=\"3\"><v></v></c></row>"
      "</sheetData></worksheet>");
  const std::string columns = "<cols><col min=\"5\" max=\"5\" style=\"3\"/></cols>";
  const std::string rows =
      "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"20\"><c r=\"E20\" s=\"3\"/></row><row r=\"30\"><c r=\"G30\" s=\"4\"/></row></sheetData>";
  // The styled and form scans share columns and rows and differ only in the sheetProtection
  // element.
  const SheetScan styled = testing::scan_text("<worksheet>" + columns + rows + "</worksheet>", {0, 4});
  const SheetScan form =
      testing::scan_text("<worksheet>" + columns + rows + "<sheetProtection sheet=\"1\"/></worksheet>", {0, 4});
  // Dimension{5, 20} is E20 and Dimension{7, 30} is G30: the blank that stays sets the result, and
  // A1 means both went.
  const struct {
    const char* what;
    const SheetScan& scan;
    SheetOp op;
    Dimension expected;
  } cases[] = {
      {"an empty value past the limits goes under the All rule", empty_value, planned(all()), kPlanned},
      {"an empty value whose format differs stays where empty values go", empty_value,
       dropping_empty_strings(planned(all())), Dimension{5, 20}},
      {"an empty value past the limits stays under the Invisible rule", empty_value, planned(invisible({0, 3})),
       Dimension{5, 20}},
      {"blanks that repeat their column's format go", styled, planned(invisible({0, 4})), kPlanned},
      {"a blank that centres across cells stays", styled, centring(planned(invisible({0, 4})), 3), Dimension{5, 20}},
      {"an unlocked blank on an unprotected sheet goes", styled, protecting(planned(invisible({0, 4})), 4), kPlanned},
      {"an unlocked blank on a protected sheet stays", form, protecting(planned(invisible({0, 4})), 4),
       Dimension{7, 30}},
      {"an unlocked blank on a protected sheet stays under the All rule", form, protecting(planned(all()), 4),
       Dimension{7, 30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dimension_to_write(c.op, c.scan), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace korvane::sheet

namespace korvane::sheet {
namespace {

// Each worksheet holds a position that cannot be read, ahead of a blank at Z50. Every decision
// then refuses: no row or cell may go, and no dimension is written, however permissive the op is.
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
    // Z50 is column 26, row 50, past the one-row, one-column limits, so this cell would otherwise
    // go under the All rule.
    EXPECT_FALSE(cell_may_go(op, scan, {26, 50, false, 0}, {1, false, kBare})) << c.what;
    EXPECT_FALSE(cell_may_go(op, scan, {26, 50, false, 0}, {0, true, kEmptyValue})) << c.what;
    EXPECT_FALSE(dimension_to_write(op, scan)) << c.what;
  }
}

}  // namespace
}  // namespace korvane::sheet
