/*
 * Tests the verification of a rewritten worksheet through the testing helpers: scan_text reads the
 * source's facts, rewrite_text writes the candidate from a plan, and verify_text checks the
 * candidate against the source. The fixture builds one plan over kSource, rewrites it once, and
 * most of its tests then change the candidate's text and compare the verification's message with
 * the one expected. Free tests build their own small sources and plans for the cases the fixture's
 * source does not reach: merges the priorities forbid, cells without references, truncated parts,
 * column definitions and rows' styles.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sheet/merged_conditional_format.h"
#include "sheet/sheet_errors.h"
#include "sheet/sheet_passes.h"
#include "testing/split_stream.h"
#include "testing/worksheet_runs.h"

namespace korvane {
namespace {

using testing::rewrite_text;
using testing::scan_text;
using testing::verify_text;

// Blocks 0 and 2 hold the same cellIs rule on A1 and A2, at priorities 2 and 5. Block 1 holds two
// rules at priorities 1 and 6. Rows 5 to 8 give the missing-row cases: settings, a value, a
// comment and white space.
const std::string kSource =
    "<worksheet xmlns=\"urn:main\">\n"
    "  <sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>\n"
    "  <dimension ref=\"A1:C9\"/>\n"
    "  <cols><col min=\"1\" max=\"2\" width=\"5\"/></cols>\n"
    "  <sheetData>\n"
    "    <row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"2\"/></row>\n"
    "    <row r=\"5\" ht=\"9\"><c r=\"A5\"/></row>\n"
    "    <row r=\"6\"><c r=\"A6\"><v>3</v></c><c r=\"B6\"/></row>\n"
    "    <row r=\"7\"><!--x--><c r=\"A7\"/></row>\n"
    "    <row r=\"8\">\n      <c r=\"A8\" s=\"0\"/>\n    </row>\n"
    "  </sheetData>\n"
    "  <conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" priority=\"2\" operator=\"equal\">"
    "<formula>1</formula></cfRule></conditionalFormatting>\n"
    "  <conditionalFormatting sqref=\"$A$1\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"equal\">"
    "<formula>1</formula></cfRule><cfRule type=\"cellIs\" priority=\"6\" operator=\"equal\"><formula>2</formula>"
    "</cfRule></conditionalFormatting>\n"
    "  <conditionalFormatting sqref=\"A2\"><cfRule type=\"cellIs\" priority=\"5\" operator=\"equal\">"
    "<formula>1</formula></cfRule></conditionalFormatting>\n"
    "</worksheet>";

class VerifySheetTest : public ::testing::Test {
 protected:
  // Plan: the dimension is planned, any empty cell may go, and the styles pair {3, 4} is hoisted;
  // the expected candidate shows it as a column 3 definition with style 4.
  VerifySheetTest() : scan(scan_text(kSource)) {
    op.last_row = 1;
    op.last_col = 1;
    op.empty_cells = EmptyCellRule{EmptyCellRule::Kind::All, {}};
    op.dimension = Dimension{1, 1};
    op.hoisted_styles = {{3, 4}};
    // Blocks 0 and 2 share a rule; block 1, of two rules, is not held.
    CfMergePlan merge;
    merge.dropped = {0, 2};
    // The scan must find exactly blocks 0 and 2 as one group; the rest of the plan reads the
    // group's first and candidates.
    EXPECT_EQ(scan.cf_groups.size(), 1u);
    const CfRuleGroup& group = scan.cf_groups.begin()->second;
    EXPECT_EQ(group.candidates.size(), 2u);
    // Only the first dropped block has a replacement, so the rewrite writes the merged element in
    // block 0's place and leaves block 2 out.
    merge.replacements[0] = testing::markup_of(
        sheet::merged_conditional_format(group.first, {&group.candidates.at(0), &group.candidates.at(1)}));
    // check_dropped_format refuses any dropped block whose (rule body, sqref) pair is not in the
    // plan, so both members are paired.
    for (const CfCandidate& member : group.candidates) {
      merge.pairs.insert({scan.cf_groups.begin()->first, member.sqref});
    }
    op.merged_formats = merge;
    auto written = rewrite_text(kSource, op, scan);
    EXPECT_TRUE(written.ok()) << written.error().display();
    // An empty candidate on a failed rewrite makes every later check fail on its message instead
    // of reading an error.
    candidate = written.ok() ? *written : std::string();
  }

  // The verification's message for a candidate changed from the rewrite's.
  std::string failure(std::string_view from, std::string_view to) const {
    // Only the first occurrence of `from` is replaced; if it is absent the test fails and the
    // unchanged candidate is verified.
    std::string changed = candidate;
    const std::size_t at = changed.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) changed.replace(at, from.size(), to);
    return message(changed, op);
  }
  // "passed" is returned in place of an error so a test compares one string for either outcome.
  std::string message(std::string_view changed, const SheetOp& with) const {
    const Status verified = verify_text(kSource, changed, with, scan);
    return verified.ok() ? "passed" : verified.error().display();
  }

  SheetScan scan;
  SheetOp op;
  std::string candidate;
};

// The prefix of verification_failed's display for the part name the helpers use.
constexpr std::string_view kFailed = "verification failed: xl/worksheets/sheet1.xml: ";

TEST_F(VerifySheetTest, TheRewriteItselfPasses) {
  // Row 8 held only a blank styled cell and went whole, leaving its surrounding white space as "
  // \n  ". Block 2 went too, leaving "\n  \n". The merged element takes block 0's place with the
  // range A1:A2 and its priority 2.
  EXPECT_EQ(candidate,
            "<worksheet xmlns=\"urn:main\">\n"
            "  <sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>\n"
            "  <dimension ref=\"A1:A6\"/>\n"
            "  <cols><col min=\"1\" max=\"2\" width=\"5\"/><col min=\"3\" max=\"3\" width=\"9.140625\" style=\"4\"/></cols>\n"
            "  <sheetData>\n"
            "    <row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n"
            "    <row r=\"5\" ht=\"9\"></row>\n"
            "    <row r=\"6\"><c r=\"A6\"><v>3</v></c></row>\n"
            "    <row r=\"7\"><!--x--></row>\n"
            "    \n  </sheetData>\n"
            "  <conditionalFormatting sqref=\"A1:A2\"><cfRule type=\"cellIs\" priority=\"2\" operator=\"equal\">"
            "<formula>1</formula></cfRule></conditionalFormatting>\n"
            "  <conditionalFormatting sqref=\"$A$1\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"equal\">"
            "<formula>1</formula></cfRule><cfRule type=\"cellIs\" priority=\"6\" operator=\"equal\"><formula>2</formula>"
            "</cfRule></conditionalFormatting>\n  \n"
            "</worksheet>");
  EXPECT_EQ(message(candidate, op), "passed");
  // What may go but stayed passes too.
  EXPECT_EQ(failure("<c r=\"A6\"><v>3</v></c>", "<c r=\"A6\"><v>3</v></c><c r=\"B6\"/>"), "passed");
}

// Each case changes one span of the rewrite's candidate and names the message the verification
// must give.
TEST_F(VerifySheetTest, EveryDifferenceThatNoPlannedEditExplains) {
  const struct {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"a changed value", "<v>1</v>", "<v>2</v>", "the candidate differs from the original beyond the planned edits"},
      {"a changed attribute", "workbookViewId=\"0\"", "workbookViewId=\"1\"",
       "the candidate differs from the original beyond the planned edits"},
      {"a moved cell", "<c r=\"A6\"><v>3</v>", "<c r=\"B6\"><v>3</v>", "cell at row 6 column 1 is missing from the candidate"},
      {"a dropped cell with a value", "<c r=\"A6\"><v>3</v></c>", "", "cell at row 6 column 1 is missing from the candidate"},
      {"a row with settings", "<row r=\"5\" ht=\"9\"></row>\n    ", "", "row 5 is missing from the candidate"},
      {"a row holding a value", "<row r=\"6\"><c r=\"A6\"><v>3</v></c></row>\n    ", "",
       "row 6 is missing from the candidate and held a cell that had to stay"},
      {"a row holding a comment", "<row r=\"7\"><!--x--></row>\n    ", "",
       "row 7 is missing from the candidate and held something other than cells"},
      {"a lost range", "sqref=\"A1:A2\"", "sqref=\"A1\"", "the merged conditional format differs from the plan"},
      {"a lost merged element", "<conditionalFormatting sqref=\"A1:A2\"><cfRule type=\"cellIs\" priority=\"2\" "
       "operator=\"equal\"><formula>1</formula></cfRule></conditionalFormatting>", "",
       "the merged conditional format differs from the plan"},
      {"unplanned column definitions", "<col min=\"3\" max=\"3\" width=\"9.140625\" style=\"4\"/>", "",
       "the column definitions differ from the planned hoist"},
      {"another dimension", "A1:A6", "A1:B6", "the dimension differs from the plan"},
      {"more after the end", "</worksheet>", "</worksheet><!--more-->",
       "the candidate differs from the original beyond the planned edits"},
      {"white space lost outside sheet data", "</sheetViews>\n  <dimension", "</sheetViews><dimension",
       "the candidate differs from the original beyond the planned edits"},
  };
  // A moved cell traces so: the candidate's tag B6 differs from the source's A6, which holds a
  // value, so cell_may_go refuses A6. Lost white space traces so: the source's text before the
  // dimension is gathered, the candidate has none, and the planned dimension then finds text_
  // unsettled.
  for (const auto& c : cases) EXPECT_EQ(failure(c.from, c.to), std::string(kFailed) + c.message) << c.what;
}

// With the (body, A2) pair gone, block 2 is no longer planned and is reported missing.
TEST_F(VerifySheetTest, ADroppedConditionalFormatMustBeOneOfThePlannedPairs) {
  SheetOp unplanned = op;
  unplanned.merged_formats->pairs.erase({scan.cf_groups.begin()->first, "A2"});
  EXPECT_EQ(message(candidate, unplanned),
            std::string(kFailed) + "conditional format on A2 is missing from the candidate");
  // Block 1 is marked dropped and cut from the candidate, but its two rules keep it from being
  // planned.
  SheetOp two_rules = op;
  two_rules.merged_formats->dropped.insert(1);
  std::string without = candidate;
  const std::size_t start = without.find("<conditionalFormatting sqref=\"$A$1\"");
  // 24 is the length of "</conditionalFormatting>", so the whole element is erased.
  without.erase(start, without.find("</conditionalFormatting>", start) + 24 - start);
  EXPECT_EQ(message(without, two_rules),
            std::string(kFailed) + "conditional format on $A$1 is missing from the candidate");
}

// The replacement now covers only the first candidate. The rewrite still writes it, and the
// verification finds that block 2's A2 falls outside what the merged element covers.
TEST_F(VerifySheetTest, AMergedElementThatLostARangeOfItsGroupFails) {
  SheetOp lossy = op;
  const CfRuleGroup& group = scan.cf_groups.begin()->second;
  lossy.merged_formats->replacements[0] =
      testing::markup_of(sheet::merged_conditional_format(group.first, {&group.candidates.at(0)}));
  auto written = rewrite_text(kSource, lossy, scan);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(message(*written, lossy), std::string(kFailed) + "conditional format on A2 is missing from the candidate");
}

// Merges that no sound plan holds, as a plan that trusted the wrong facts
// would ask for them: the rewrite writes them, the verification refuses.
TEST(VerifySheet, MergesThatWouldChangeWhatShows) {
  // Rules differ only in priority and dxfId; the formula and the operator stay the same.
  const auto rule = [](int priority, int dxf = 0) {
    return "<cfRule type=\"cellIs\" dxfId=\"" + std::to_string(dxf) + "\" priority=\"" + std::to_string(priority) +
           "\" operator=\"equal\"><formula>1</formula></cfRule>";
  };
  // An optional element name lets a case give a format a prefix.
  const auto format = [](std::string_view sqref, const std::string& content, std::string_view name = "") {
    const std::string tag(name.empty() ? "conditionalFormatting" : name);
    return "<" + tag + " sqref=\"" + std::string(sqref) + "\">" + content + "</" + tag + ">";
  };
  // Every case's planned pairs use the body of a plain rule at priority 1.
  const std::string body = sheet::cf_rules(testing::events_of(format("A1", rule(1)))).at(0).body;
  const struct {
    const char* what;
    std::string formats;
    std::set<std::uint32_t> dropped;
    std::vector<std::string> sqrefs;  // of the dropped blocks
    std::string merged;               // in place of the first dropped one
    const char* message;
  } cases[] = {
      {"a rule of another format ties with the group's priority",
       format("A1", rule(2)) + format("A2", rule(2, 1)) + format("A2", rule(2)), {0, 2}, {"A1", "A2"},
       format("A1:A2", rule(2)), "the merged conditional format differs from the plan"},
      {"a rule of another format ties inside the group's span",
       format("A1", rule(2)) + format("B1", rule(3, 1)) + format("A2", rule(3)), {0, 2}, {"A1", "A2"},
       format("A1:A2", rule(2)), "the merged conditional format differs from the plan"},
      {"rules without priorities", format("A1", "<cfRule type=\"cellIs\" dxfId=\"0\" operator=\"equal\">"
                                               "<formula>1</formula></cfRule>") +
                                        format("A2", rule(0)),
       {0, 1}, {"A1", "A2"}, format("A1:A2", rule(0)), "the merged conditional format differs from the plan"},
      {"a range off the grid", format("A0:A3", rule(1)) + format("A4", rule(2)), {0, 1}, {"A0:A3", "A4"},
       format("A0:A4", rule(1)), "conditional format on A0:A3 is missing from the candidate"},
      {"a row past the last", format("A1048577", rule(1)) + format("A4", rule(2)), {0, 1}, {"A1048577", "A4"},
       format("A4 A1048577", rule(1)), "conditional format on A1048577 is missing from the candidate"},
      {"a format readers skip lends its ranges",
       format("A1", rule(1), "x14:conditionalFormatting") + format("A2", rule(2)), {0, 1}, {"A1", "A2"},
       format("A1:A2", rule(1), "x14:conditionalFormatting"), "conditional format on A1 is missing from the candidate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The worksheet has no prefix, so the x14-prefixed format in the last case is not read and may
    // not lend its range.
    const std::string source = "<worksheet xmlns=\"urn:main\" xmlns:x14=\"urn:x14\"><sheetData/>" + c.formats +
                               "</worksheet>";
    SheetOp op;
    CfMergePlan& plan = op.merged_formats.emplace();
    plan.dropped = c.dropped;
    for (const std::string& sqref : c.sqrefs) plan.pairs.insert({body, sqref});
    // The merged element replaces the lowest dropped index, as the fixture's replacement of block
    // 0 does.
    plan.replacements[*c.dropped.begin()] = c.merged;
    const SheetScan scan = scan_text(source);
    auto written = rewrite_text(source, op, scan);
    ASSERT_TRUE(written.ok()) << written.error().display();
    const Status verified = verify_text(source, *written, op, scan);
    // The rewrite writes what the plan asks for; only the verification refuses, and the written
    // text is shown if it passes.
    ASSERT_FALSE(verified.ok()) << *written;
    EXPECT_EQ(verified.error().display(), std::string(kFailed) + c.message);
  }
}

// The second cell has no r attribute, so check_missing_cell fails before any rule about empty
// cells is asked.
TEST(VerifySheet, CellsWithoutReferencesAndTruncatedSources) {
  const std::string source = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c s=\"1\"/></row>"
                             "</sheetData></worksheet>";
  const SheetScan scan = scan_text(source);
  const Status missing = verify_text(source, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                             "</sheetData></worksheet>",
                                     SheetOp{}, scan);
  EXPECT_EQ(missing.error().display(), std::string(kFailed) + "a cell without a reference is missing");

  // Rows past 1 and empty cells may go. The truncated sources are thus read on as missing content,
  // until they end inside a row or a cell.
  SheetOp op;
  op.last_row = 1;
  op.empty_cells = EmptyCellRule{EmptyCellRule::Kind::All, {}};
  const struct {
    const char* source;
    const char* candidate;
    const char* inside;
  } truncated[] = {
      {"<worksheet><sheetData><row r=\"9\"><c r=\"A9\"/>", "<worksheet><sheetData>", "a row"},
      {"<worksheet><sheetData><row r=\"1\"><c r=\"A9\"><v>", "<worksheet><sheetData><row r=\"1\">", "a cell"},
  };
  for (const auto& c : truncated) {
    const Status verified = verify_text(c.source, c.candidate, op, SheetScan{});
    EXPECT_EQ(verified.error().display(),
              "invalid package: worksheet XML in xl/worksheets/sheet1.xml: the part ends inside " + std::string(c.inside));
  }
  // A candidate that breaks off inside a tag is a reader error, reported as an invalid package and
  // not as a failed verification.
  const Status broken = verify_text("<worksheet>", "<worksheet><", SheetOp{}, SheetScan{});
  EXPECT_EQ(broken.error().kind(), Error::Kind::InvalidPackage);
}

TEST(VerifySheet, ColumnDefinitionsEndAtTheFirstEndTagNamedCols) {
  // As the rewrite takes them, so does the verification: an element named
  // cols inside ends them early, and neither pairs their tags.
  SheetOp op;
  // Any hoisted style makes the verifier collect the source's cols element, which then stops at
  // the first end tag named cols.
  op.hoisted_styles = {{2, 1}};
  const std::string source =
      "<worksheet><cols><col min=\"1\" max=\"1\"/><x:cols></x:cols></cols><sheetData/></worksheet>";
  const auto written = rewrite_text(source, op, SheetScan{});
  // The source is verified against itself: even an identical candidate is refused, because the
  // cols element is checked before any bytes are compared.
  const Status verified = verify_text(source, source, op, SheetScan{});
  ASSERT_FALSE(written.ok());
  ASSERT_FALSE(verified.ok());
  for (const Error& refused : {written.error(), verified.error()}) {
    EXPECT_EQ(refused.display(),
              "invalid package: worksheet XML in xl/worksheets/sheet1.xml: the column definitions do not pair their "
              "tags");
  }
}

// Each of the value's bytes, at every length, is changed in turn, and every change must be
// refused.
TEST(VerifySheet, AByteChangedAnywhereInAnEventFails) {
  // Events of every length up to past the longest compared in words.
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string value(length, '7');
    const std::string source = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>" + value +
                               "</v></c></row></sheetData></worksheet>";
    const SheetScan scan = scan_text(source);
    EXPECT_TRUE(verify_text(source, source, SheetOp{}, scan).ok()) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = source;
      changed[source.find(value) + at] = '8';
      const Status verified = verify_text(source, changed, SheetOp{}, scan);
      ASSERT_FALSE(verified.ok()) << length << " " << at;
      EXPECT_EQ(verified.error().display(),
                std::string(kFailed) + "the candidate differs from the original beyond the planned edits");
    }
  }
}

TEST(VerifySheet, WhatTheProofNotesOfEventsTheCandidateRepeats) {
  // The worksheet element's prefix decides which formats readers read, so
  // a prefixed worksheet's own formats merge.
  const auto format = [](std::string_view sqref, int priority) {
    return "<x:conditionalFormatting sqref=\"" + std::string(sqref) + "\"><x:cfRule type=\"cellIs\" dxfId=\"0\" "
           "priority=\"" + std::to_string(priority) + "\" operator=\"equal\"><x:formula>1</x:formula></x:cfRule>"
           "</x:conditionalFormatting>";
  };
  // Root prefix "x" equals the formats' prefix, so check_dropped_format counts both as read and
  // the merge passes.
  const std::string prefixed = "<x:worksheet xmlns:x=\"urn:main\"><x:sheetData/>" + format("A1", 1) +
                               format("A2", 2) + "</x:worksheet>";
  SheetOp merge;
  CfMergePlan& plan = merge.merged_formats.emplace();
  plan.dropped = {0, 1};
  const std::string body = sheet::cf_rules(testing::events_of(format("A1", 1))).at(0).body;
  plan.pairs = {{body, "A1"}, {body, "A2"}};
  plan.replacements[0] = format("A1:A2", 1);
  const SheetScan scan = scan_text(prefixed);
  const auto merged = rewrite_text(prefixed, merge, scan);
  ASSERT_TRUE(merged.ok()) << merged.error().display();
  const Status verified = verify_text(prefixed, *merged, merge, scan);
  EXPECT_TRUE(verified.ok()) << verified.error().display();

  // Column definitions after the hoisted ones are refused even where the
  // candidate repeats them.
  SheetOp hoist;
  hoist.hoisted_styles = {{2, 1}};
  const auto hoisted = rewrite_text("<worksheet><sheetData/></worksheet>", hoist, SheetScan{});
  ASSERT_TRUE(hoisted.ok()) << hoisted.error().display();
  // The nested x:cols sits below the worksheet's children. It is still refused, because needs_care
  // sends every tag named cols to handle() once styles are hoisted.
  for (const std::string later : {"<cols/>", "<x><x:cols></x:cols></x>"}) {
    std::string candidate = *hoisted;
    candidate.insert(candidate.find("</worksheet>"), later);
    const Status refused = verify_text("<worksheet><sheetData/>" + later + "</worksheet>", candidate, hoist,
                                       SheetScan{});
    ASSERT_FALSE(refused.ok()) << later;
    EXPECT_EQ(refused.error().display(), "invalid package: worksheet XML in xl/worksheets/sheet1.xml: column "
                                         "definitions follow the ones that carry the hoisted styles")
        << later;
  }
}

// Row 1 carries style 3, so its blank cells of style 3 may go. Row 2 has no style: its plain B2
// may go, but its A2 of style 3 may not.
TEST(VerifySheet, EachRowsOwnStyleDecidesItsMissingCells) {
  // A blank cell of its row's style may go; the same cell in a row without
  // a style may not.
  const std::string source =
      "<worksheet><sheetData><row r=\"1\" customFormat=\"1\" s=\"3\"><c r=\"A1\" s=\"3\"/><c r=\"B1\" s=\"3\"/>"
      "</row><row r=\"2\"><c r=\"A2\" s=\"3\"/><c r=\"B2\"/></row></sheetData></worksheet>";
  SheetOp op;
  op.empty_cells = EmptyCellRule{EmptyCellRule::Kind::All, {}};
  const SheetScan scan = scan_text(source);
  const struct {
    const char* what;
    std::vector<std::string> missing;
    const char* message;
  } cases[] = {
      {"the styled row's cells and the plain row's plain cell", {"<c r=\"A1\" s=\"3\"/>", "<c r=\"B1\" s=\"3\"/>",
       "<c r=\"B2\"/>"}, nullptr},
      {"a styled cell of the plain row, after the styled row's", {"<c r=\"A1\" s=\"3\"/>", "<c r=\"A2\" s=\"3\"/>"},
       "cell at row 2 column 1 is missing from the candidate"},
  };
  for (const auto& c : cases) {
    std::string candidate = source;
    // Each listed cell is erased at its first occurrence, so the candidate lacks exactly those
    // cells.
    for (const std::string& cell : c.missing) candidate.erase(candidate.find(cell), cell.size());
    const Status verified = verify_text(source, candidate, op, scan);
    if (!c.message) {
      EXPECT_TRUE(verified.ok()) << c.what << ": " << verified.error().display();
    } else {
      ASSERT_FALSE(verified.ok()) << c.what;
      EXPECT_EQ(verified.error().display(), std::string(kFailed) + c.message) << c.what;
    }
  }
}

TEST(VerifySheet, ReadCellAndTheVerificationError) {
  // A trailing second cell shows that read_cell stops at the first end tag of c.
  xml::Reader reader(std::string_view("<c><v></v><is><t>x</t></is></c><c>"), xml::ReaderOptions::worksheet());
  ASSERT_TRUE(reader.next().ok());  // the start tag
  FunctionProgress progress;
  xml::StopCheck stop_check("p", Stage::Verifying, progress);
  auto content = sheet::read_cell(reader, "p", stop_check);
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(*content, (CellContent{true, true, false, 0, false}));
  // Eight events follow the start tag up to and including </c>, and each is counted by stops().
  // The start tag, read outside read_cell, is not counted.
  EXPECT_EQ(stop_check.events(), 8u);
  EXPECT_EQ(sheet::verification_failed("p", "m").display(), "verification failed: p: m");
}

}  // namespace
}  // namespace korvane
