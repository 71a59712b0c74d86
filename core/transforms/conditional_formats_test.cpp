/*
 * Tests for the conditional-formats merge, from single elements up to whole worksheets. block_of
 * turns one conditionalFormatting element into a CfBlock by reading its XML events, its sqref and
 * its rules, and sheet_with builds a SheetScan from such blocks the way the scan groups them:
 * every rule's priority and every block's area are recorded, while only blocks that may join a
 * merge become candidates under their first rule's body. The later tests instead scan real
 * worksheet text, plan with merge_sheet, rewrite and verify the result. The last test also
 * compares what readers would show in the source and in the copy.
 */
#include "transforms/conditional_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "sheet/merged_conditional_format.h"
#include "support/xml/xml_reader.h"
#include "testing/sheet_view_diff.h"
#include "testing/workbook_fixtures.h"
#include "testing/worksheet_runs.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

using sheet::may_join_merge;
using conditional_formats::merge_sheet;
using conditional_formats::merge_groups;
using Groups = std::vector<std::vector<std::uint32_t>>;

// Reads every event of the element up to the end of input, stopping early on a read error after
// reporting it with the text.
CfBlock block_of(const std::string& xml_text) {
  xml::Reader reader(xml_text, xml::ReaderOptions::worksheet());
  CfBlock block;
  for (;;) {
    auto event = reader.next();
    EXPECT_TRUE(event.ok()) << xml_text;
    if (!event || event->kind() == xml::EventKind::EndOfInput) break;
    block.events.emplace_back(*event);
  }
  // The first event is the element's start tag; its sqref is kept raw, and a missing attribute
  // leaves the block's sqref empty.
  if (auto sqref = block.events.front().view().attribute("sqref")) block.sqref = std::string(sqref->raw_value);
  block.rules = sheet::cf_rules(block.events);
  return block;
}

// A block holding one "greater than 5" rule over `sqref`; `dxf` tells the
// format apart.
CfBlock block(const std::string& sqref, std::uint32_t priority, int dxf = 0) {
  // Priority and dxfId are written as decimal numbers, so two blocks built with equal `dxf` differ
  // only in sqref and priority.
  return block_of("<conditionalFormatting sqref=\"" + sqref + "\"><cfRule type=\"cellIs\" dxfId=\"" +
                  std::to_string(dxf) + "\" priority=\"" + std::to_string(priority) +
                  "\" operator=\"greaterThan\"><formula>5</formula></cfRule></conditionalFormatting>");
}

// The scan of a worksheet whose conditional formats are `blocks`, numbered
// in their order, with rules of `other_priorities` elsewhere.
SheetScan sheet_with(std::vector<CfBlock> blocks, std::vector<std::uint32_t> other_priorities = {}) {
  SheetScan scan;
  for (std::uint32_t index = 0; index < blocks.size(); ++index) {
    CfBlock& b = blocks[index];
    // Priorities of every rule are recorded, even for blocks that cannot merge, so those rules
    // still stand between a group's priorities.
    for (const CfRule& rule : b.rules) scan.cf_priorities.push_back(rule.priority);
    // The area list gains one entry per block, mergeable or not, in the same order as the block
    // numbers.
    scan.cf_areas.add(b.sqref);
    // A block that may not join keeps its priorities and area but is never a candidate.
    if (!may_join_merge(b)) continue;
    // Blocks are keyed by their first rule's body; operator[] opens a new group the first time a
    // body is seen.
    CfRuleGroup& group = scan.cf_groups[b.rules.front().body];
    group.candidates.push_back({index, b.rules.front().priority, b.sqref});
    // Only the first candidate's whole block is kept, moved out of the vector; later members are
    // held as candidate entries alone.
    if (group.candidates.size() == 1) group.first = std::move(b);
  }
  // Priorities of rules outside the given blocks come last and belong to no block and no group.
  scan.cf_priorities.insert(scan.cf_priorities.end(), other_priorities.begin(), other_priorities.end());
  return scan;
}

TEST(ConditionalFormatGroupsTest, PrioritiesOfOtherRulesBetweenTheGroupsStopAMerge) {
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 4)})), (Groups{{0, 1}}));
  // The group's span is priorities 3 to 5, and another rule's 4 falls inside it, so nothing
  // merges.
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 5)}, {4})), Groups{});
  // Priorities 1 and 9 lie outside the span of 3 to 4 and do not stop the merge.
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 4)}, {1, 9})), (Groups{{0, 1}}));
  // A priority the group itself holds twice is no obstacle.
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 5), block("A3", 3)})), (Groups{{0, 1, 2}}));
}

TEST(ConditionalFormatGroupsTest, GroupsByRuleBodyInBodyOrder) {
  // The body leaves the priority out (blocks with different priorities group) but keeps the dxfId,
  // so dxfId 1, 2 and 3 give three bodies. The single dxfId 3 block at priority 3 is outside both
  // groups' spans of 1 and 2.
  const auto groups = merge_groups(sheet_with({block("A1", 1, 2), block("B1", 2, 1), block("A2", 1, 2),
                                               block("B2", 2, 1), block("C1", 3, 3), block("B3", 2, 1)}));
  // dxfId 1 sorts before dxfId 2; dxfId 3 stands alone.
  EXPECT_EQ(groups, (Groups{{1, 3, 5}, {0, 2}}));
  // Rules that differ only in their format are two groups of one.
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 1, 1), block("A2", 2, 2)})), Groups{});
}

TEST(ConditionalFormatGroupsTest, OnlyPlainBlocksOfOneConstantRuleOverCellRangesMerge) {
  struct Case {
    std::string xml;
    bool merges;
  };
  // One constant rule shared by every case, so only the element around it decides the outcome.
  const std::string rule = "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"equal\">"
                           "<formula>1</formula></cfRule>";
  const Case cases[] = {
      {"<conditionalFormatting sqref=\"A1:B3 $C$4 D5:$E$9\">" + rule + "</conditionalFormatting>", true},
      {"<conditionalFormatting sqref=\" A1\tB2 \">" + rule + "</conditionalFormatting>", true},
      {"<conditionalFormatting sqref=\"A1\">" + rule + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting>" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A:A\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"1:1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1 B:B\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1:B2:C3\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"a1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"XFE1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"Sheet1!A1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting pivot=\"1\" sqref=\"A1\">" + rule + "</conditionalFormatting>", false},
      // Beside its rule an element may hold white space only: anything else
      // would be lost with a block left out, or stretched over the merge.
      {"<conditionalFormatting sqref=\"A1\">\n\t" + rule + "\r\n</conditionalFormatting>", true},
      {"<conditionalFormatting sqref=\"A1\">" + rule + "<extLst><ext uri=\"{1}\"/></extLst></conditionalFormatting>",
       false},
      {"<conditionalFormatting sqref=\"A1\"><extLst/>" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\"><!--kept-->" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\">" + rule + "<?pi x?></conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\">" + rule + "x</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\">" + rule + "&#32;</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\">" + rule + "<![CDATA[ ]]></conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\">"
       "<formula>A1&gt;2</formula></cfRule></conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\"><cfRule type=\"duplicateValues\" dxfId=\"0\" priority=\"1\"/>"
       "</conditionalFormatting>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_join_merge(block_of(c.xml)), c.merges) << c.xml;
    // Two copies of a mergeable block form exactly one group, and two of a block that may not join
    // form none.
    EXPECT_EQ(merge_groups(sheet_with({block_of(c.xml), block_of(c.xml)})).size(), c.merges ? 1u : 0u) << c.xml;
  }
}

TEST(ConditionalFormatMergeTest, DropsTheGroupAndPutsTheMergedElementInItsFirstPlace) {
  // Blocks 0, 2 and 3 share a body with priorities 4, 3 and 5. Block 1 has dxfId 1 and priority 9,
  // which lies outside the span of 3 to 5, so the group merges.
  const SheetScan scan = sheet_with({block("A1:B3", 4), block("C1", 9, 1), block("A4:B6", 3), block("A4:B6", 5)});
  const auto merge = merge_sheet(scan);
  ASSERT_TRUE(merge);
  EXPECT_EQ(merge->dropped, (std::set<std::uint32_t>{0, 2, 3}));
  ASSERT_EQ(merge->replacements.size(), 1u);
  // The merged element takes the group's lowest priority, 3, and joins A1:B3 with A4:B6 into the
  // single rectangle A1:B6, with the repeated A4:B6 counted once.
  EXPECT_EQ(merge->replacements.at(0),
            "<conditionalFormatting sqref=\"A1:B6\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"3\" "
            "operator=\"greaterThan\"><formula>5</formula></cfRule></conditionalFormatting>");
  // Equal pairs are held once.
  const std::string body = block("A1", 1).rules.front().body;
  // Block 3 repeats block 2's pair exactly, so the set holds two pairs for three dropped blocks.
  EXPECT_EQ(merge->pairs, (std::set<std::pair<std::string, std::string>>{{body, "A1:B3"}, {body, "A4:B6"}}));

  // Different dxfIds make two groups of one block each, so there is nothing to merge.
  EXPECT_FALSE(merge_sheet(sheet_with({block("A1", 1), block("A2", 2, 1)})));
}

TEST(ConditionalFormatMergeTest, OneEditPerWorksheetWithAMergeAndTheEstimate) {
  // Groups of two, two and three blocks: 7 blocks dropped, 7 x 150 / 20.
  SheetScans sheets;
  // The worksheets are added out of name order, so the check on edit order below really tests the
  // part-name ordering.
  sheets["xl/worksheets/sheet2.xml"] =
      sheet_with({block("A1", 1, 1), block("A2", 2, 1), block("B1", 3, 2), block("B2", 4, 2)});
  sheets["xl/worksheets/sheet1.xml"] = sheet_with({block("C1", 1), block("C2", 2), block("C3", 3)});
  // Another rule's priority 2 lies between 1 and 3, so sheet3 gets no edit.
  sheets["xl/worksheets/sheet3.xml"] = sheet_with({block("C1", 1), block("C2", 3)}, {2});

  // Empty workbook, parts and format set; the edits expected here follow from the sheet scans.
  const auto workbook = korvane::testing::workbook_with({});
  const PartMap parts;
  const Limits limits;
  const styles::FormatSet invisible;
  const PlanContext context{workbook, parts, limits, sheets, invisible};
  const ConditionalFormats reduction;
  const auto edits = reduction.plan(context);
  ASSERT_TRUE(edits.ok());
  ASSERT_EQ(edits->size(), 2u);
  EXPECT_EQ((*edits)[0].part, "xl/worksheets/sheet1.xml");
  EXPECT_EQ((*edits)[1].part, "xl/worksheets/sheet2.xml");
  SheetOp expected;
  expected.merged_formats = merge_sheet(sheets["xl/worksheets/sheet1.xml"]);
  // The edit's operation carries only the merge, equal to what merge_sheet gives for that
  // worksheet on its own.
  EXPECT_EQ(std::get<Edit::Sheet>((*edits)[0].action).op, expected);
  // The seven dropped blocks give 7 x 150 = 1050, and 1050 / 20 gives 52 with the remainder
  // dropped.
  EXPECT_EQ(reduction.estimated_rewrite_savings(context, *edits), 52u);
  // With no edits there is nothing dropped and the estimate is zero.
  EXPECT_EQ(reduction.estimated_rewrite_savings(context, {}), 0u);
}

// A rule as the worksheets below write it; `dxf` tells formats apart.
std::string rule(std::string_view priority, int dxf = 0, std::string_view name = "cfRule") {
  return "<" + std::string(name) + " type=\"cellIs\" dxfId=\"" + std::to_string(dxf) + "\" priority=\"" +
         std::string(priority) + "\" operator=\"equal\"><formula>1</formula></" + std::string(name) + ">";
}
std::string rule(std::uint32_t priority, int dxf = 0, std::string_view name = "cfRule") {
  return rule(std::to_string(priority), dxf, name);
}
std::string format(std::string_view sqref, const std::string& content) {
  return "<conditionalFormatting sqref=\"" + std::string(sqref) + "\">" + content + "</conditionalFormatting>";
}
// The x14 and mc prefixes are declared here, so extension and alternate-content elements in a
// case's body resolve to their own namespaces.
std::string worksheet(const std::string& body) {
  return "<worksheet xmlns=\"urn:main\" xmlns:x14=\"urn:x14\" xmlns:mc=\"urn:mc\"><sheetData/>" + body +
         "</worksheet>";
}

// Worksheets whose conditional formats merge only in part, or not at all:
// scanned, planned, rewritten and verified as a shrink does it.
TEST(ConditionalFormatMergeTest, WhatAMergeLeavesAloneOnWholeWorksheets) {
  // An x14 rule nested in an extension list, placed inside a block as that block's own content.
  const std::string extension = "<extLst><ext uri=\"x\"><x14:conditionalFormatting><x14:cfRule type=\"cellIs\" "
                                "priority=\"9\"/></x14:conditionalFormatting></ext></extLst>";
  const struct {
    const char* what;
    std::string source;
    std::string expected;  // the rewritten worksheet; the source when nothing merges
  } cases[] = {
      {"a block inside another block's extension is that block's content",
       worksheet(format("C1", rule(1, 1) + extension) + format("A1:A4", rule(2)) + format("A5", rule(3))),
       worksheet(format("C1", rule(1, 1) + extension) + format("A1:A5", rule(2)))},
      {"a block inside an alternate content wrapper is never merged nor numbered",
       worksheet("<mc:AlternateContent><mc:Choice Requires=\"x14\">" + format("B1", rule(1)) +
                 "</mc:Choice></mc:AlternateContent>" + format("A1:A4", rule(2)) + format("A5", rule(3))),
       worksheet("<mc:AlternateContent><mc:Choice Requires=\"x14\">" + format("B1", rule(1)) +
                 "</mc:Choice></mc:AlternateContent>" + format("A1:A5", rule(2)))},
      {"a block in another namespace than the worksheet's, which readers skip",
       worksheet("<x14:conditionalFormatting sqref=\"A1\">" + rule(1) + "</x14:conditionalFormatting>" +
                 format("A2", rule(2))),
       ""},
      {"a rule of another format with a priority equal to the group's",
       worksheet(format("A1", rule(2)) + format("A2", rule(2, 1)) + format("A2", rule(2))), ""},
      {"a priority tied with another rule's inside the group's span",
       worksheet(format("A1", rule(2)) + format("B1", rule(3, 1)) + format("A2", rule(3))), ""},
      {"rules without priorities",
       worksheet(format("A1", "<cfRule type=\"cellIs\" dxfId=\"0\" operator=\"equal\"><formula>1</formula>"
                              "</cfRule>") +
                 format("A2", "<cfRule type=\"cellIs\" dxfId=\"0\" operator=\"equal\"><formula>1</formula>"
                              "</cfRule>")),
       ""},
      {"ranges off the grid stay apart from the ranges that merge",
       worksheet(format("A0:A3", rule(1)) + format("A4:A6", rule(2)) + format("A7", rule(3)) +
                 format("A8:A11", rule(4)) + format("A1:B1", rule(5)) + format("A1048577", rule(6)) +
                 format("A1:A1048577", rule(7)) + format("XFE1", rule(8))),
       worksheet(format("A0:A3", rule(1)) + format("A4:A11 A1:B1", rule(2)) + format("A1048577", rule(6)) +
                 format("A1:A1048577", rule(7)) + format("XFE1", rule(8)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetScan scan = korvane::testing::scan_text(c.source);
    SheetOp op;
    op.merged_formats = merge_sheet(scan);
    // An empty expectation stands for a worksheet that must come back byte for byte unchanged.
    const std::string expected = c.expected.empty() ? c.source : c.expected;
    // A merge is planned exactly when the case gives a rewritten worksheet.
    EXPECT_EQ(op.merged_formats.has_value(), !c.expected.empty());
    const auto written = korvane::testing::rewrite_text(c.source, op, scan);
    ASSERT_TRUE(written.ok()) << written.error().display();
    EXPECT_EQ(*written, expected);
    // The verification checks the dropped blocks against the plan's (rule body, sqref) pairs, so
    // it must pass for both merged and unmerged worksheets.
    const Status verified = korvane::testing::verify_text(c.source, *written, op, scan);
    EXPECT_TRUE(verified.ok()) << verified.error().display();
  }
}

// Worksheets whose merge would change what readers show, and their
// neighbours that still merge: scanned, planned, rewritten and verified as
// a shrink does it, and the copy judged against the source by what it
// shows (testing/sheet_view_diff.h), priorities and document order alike.
TEST(ConditionalFormatMergeTest, WhatReadersShowStaysAsItWas) {
  const std::string extension = "<extLst><ext uri=\"{1}\"><x14:id>{7}</x14:id></ext></extLst>";
  // A data-bar rule in an extension, written without a priority.
  const std::string bar = "<extLst><ext uri=\"{2}\"><x14:conditionalFormattings><x14:conditionalFormatting>"
                          "<x14:cfRule type=\"dataBar\" id=\"{3}\"/><xm:sqref>C1</xm:sqref>"
                          "</x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>";
  const struct {
    const char* what;
    std::string source;
    bool merges;
  } cases[] = {
      // A later member's rule moves up to the first block's place.
      {"a block in between whose range the moved rule overlaps",
       worksheet(format("A1:A5", rule(2)) + format("A6:A10", rule(1, 1)) + format("A6:A10", rule(3))), false},
      {"a block in between over whole columns",
       worksheet(format("A1", rule(2)) + format("A:B", rule(1, 1)) + format("A7", rule(3))), false},
      {"a block in between over whole rows",
       worksheet(format("A1", rule(2)) + format("6:8", rule(1, 1)) + format("A7", rule(3))), false},
      {"a block in between whose range does not read is taken as everywhere",
       worksheet(format("A1", rule(2)) + format("Sheet1!Z99", rule(1, 1)) + format("A7", rule(3))), false},
      {"a block between the first two members that only the third overlaps",
       worksheet(format("A1", rule(2)) + format("A9", rule(1, 1)) + format("A5", rule(3)) + format("A9", rule(4))),
       false},
      {"blocks between several members, overlapping none",
       worksheet(format("A1", rule(2)) + format("C9", rule(1, 1)) + format("A5", rule(3)) + format("D5", rule(5, 2)) +
                 format("A9", rule(4))),
       true},
      {"a block in between overlapping only the first member, which stays",
       worksheet(format("A1:A5", rule(2)) + format("A3", rule(1, 1)) + format("A6:A10", rule(3))), true},
      {"a block in between elsewhere", worksheet(format("A1", rule(2)) + format("C1", rule(1, 1)) + format("A2", rule(3))),
       true},
      {"a member of another group in between: that group merges, this one not",
       worksheet(format("A1", rule(1)) + format("B2", rule(3, 1)) + format("B2", rule(2)) + format("C1", rule(4, 1))),
       true},
      // Priorities with white space before them are read by every reader.
      {"a priority with white space before it between the group's",
       worksheet(format("A1", rule(1)) + format("A11", rule(3)) + format("A11", rule(" 2", 1))), false},
      {"a priority with white space after it between the group's",
       worksheet(format("A1", rule(1)) + format("A11", rule(3)) + format("A11", rule("2 ", 1))), false},
      {"a priority with white space before it outside the group's span",
       worksheet(format("A1", rule(1)) + format("A11", rule(2)) + format("A11", rule("\t 3", 1))), true},
      // Some reader refuses a number with white space after it.
      {"a priority with white space after it outside the group's span",
       worksheet(format("A1", rule(1)) + format("A11", rule(2)) + format("A11", rule(" 3\t", 1))), false},
      {"a priority that cannot be read anywhere on the worksheet",
       worksheet(format("A1", rule(1)) + format("A11", rule(3)) + format("A11", rule("2x", 1))), false},
      {"an extension rule without a priority, as data bars write theirs",
       worksheet(format("A1", rule(1)) + format("A2", rule(2)) + bar), true},
      // What an element holds beside its rule.
      {"a later block with its own extension list",
       worksheet(format("A1", rule(1)) + format("A2", rule(2) + extension)), false},
      {"a first block with its own extension list",
       worksheet(format("A1", rule(1) + extension) + format("A2", rule(2))), false},
      {"white space around the rules", worksheet(format("A1", "\n  " + rule(1) + "\n") + format("A2", rule(2))),
       true},
  };
  // Each worksheet is rewritten and verified whether or not it merges, then judged by what readers
  // show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetScan scan = korvane::testing::scan_text(c.source);
    SheetOp op;
    op.merged_formats = merge_sheet(scan);
    EXPECT_EQ(op.merged_formats.has_value(), c.merges);
    const auto written = korvane::testing::rewrite_text(c.source, op, scan);
    ASSERT_TRUE(written.ok()) << written.error().display();
    const Status verified = korvane::testing::verify_text(c.source, *written, op, scan);
    EXPECT_TRUE(verified.ok()) << verified.error().display();
    const auto source = korvane::testing::SheetView::read(c.source);
    const auto copy = korvane::testing::SheetView::read(*written);
    ASSERT_TRUE(source.ok() && copy.ok());
    // No extra options for the judgement; any difference in what is shown, priorities or document
    // order included, counts as a fault.
    const auto judgement = korvane::testing::judge_views(*source, *copy, {}, {});
    EXPECT_EQ(judgement.faults, 0u) << judgement.text() << "\n" << *written;
  }
}

}  // namespace
}  // namespace korvane::transforms
