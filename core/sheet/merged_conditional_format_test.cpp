/*
 * Tests for merging a worksheet's conditionalFormatting blocks: how sqref ranges are parsed and
 * joined, how several blocks fold into the first block's markup, which blocks may take part, and
 * how MergedCoverage answers whether a rule's ranges are held by merged output. Blocks are built
 * from XML text with the event and rule readers, so each test starts from markup as a worksheet
 * would hold it.
 */
#include "sheet/merged_conditional_format.h"

#include <gtest/gtest.h>

#include "testing/worksheet_runs.h"

namespace korvane::sheet {
namespace {

CfBlock block_of(std::string_view xml) {
  CfBlock block;
  block.events = testing::events_of(xml);
  // The sqref is copied from the first event's attribute as written (its raw value); a block
  // without the attribute gets an empty sqref.
  block.sqref = block.events.front().view().attribute("sqref") ? std::string(block.events.front().view().attribute("sqref")->raw_value)
                                                       : std::string();
  block.rules = cf_rules(block.events);
  return block;
}

// One cellIs rule with formula 1 on `sqref` at the given priority, so that the tests vary only the
// ranges and the priority.
CfBlock block_on(std::string_view sqref, std::uint32_t priority = 1) {
  return block_of("<conditionalFormatting sqref=\"" + std::string(sqref) +
                  "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(priority) +
                  "\" operator=\"equal\"><formula>1</formula></cfRule></conditionalFormatting>");
}

// Each case joins the rectangles of all its sqrefs and compares the merged text. A1:B3 and A4:B6
// share columns and touch, so they become A1:B6, while A1:A3 and A5 leave row 4 between them and
// stay apart. Dollar signs, reversed corners and duplicates do not survive, and ranges that do not
// parse add nothing.
TEST(MergedSqref, WorkedExamples) {
  const struct {
    std::vector<const char*> sqrefs;
    const char* merged;
  } cases[] = {
      {{"A1:B3", "A4:B6"}, "A1:B6"},
      {{"C1", "A1"}, "A1 C1"},
      {{"A1:A3", "A5"}, "A1:A3 A5"},
      {{"A1:A3", "A4"}, "A1:A4"},
      {{"A1:A10", "A5:A6"}, "A1:A10"},
      {{"A1:B1", "A2"}, "A2 A1:B1"},
      {{"$B$2:$C$5", "B6:C9 D1"}, "B2:C9 D1"},
      {{"B5:A1", "A6:B6"}, "A1:B6"},
      {{"A1 A1", "A1"}, "A1"},
      {{"A:A 1:1", "a1"}, ""},  // nothing that parses
      {{"A1:B2:C3", "A1:x:B2"}, "A1:B2"},
      {{"A1\n\tB2"}, "A1 B2"},
  };
  for (const auto& c : cases) {
    std::vector<CellRectangle> rectangles;
    for (const char* sqref : c.sqrefs) {
      const auto more = sqref_rectangles(sqref);
      rectangles.insert(rectangles.end(), more.begin(), more.end());
    }
    // The first sqref of a case names it when it fails.
    EXPECT_EQ(merged_sqref(rectangles), c.merged) << c.sqrefs.front();
  }
}

TEST(MergedConditionalFormat, FirstBlockWithMergedRangesAndSmallestPriority) {
  const CfBlock first = block_of(
      "<x14:conditionalFormatting xmlns:x14=\"urn:x14\" sqref=\"A1:B3\">\n"
      "  <x14:cfRule type=\"cellIs\" dxfId=\"0\" priority=\"5\" operator=\"equal\"><x14:formula>1</x14:formula>"
      "</x14:cfRule>\n</x14:conditionalFormatting>");
  const CfBlock second = block_on("A4:B6", 3);
  const CfBlock third = block_on("D1", 9);
  // The merged element keeps the first block's prefix, namespace declaration and white space. It
  // takes the ranges of all three blocks as A1:B6 D1, and priority 3, the smallest of 5, 3 and 9.
  const auto merged = merged_conditional_format({&first, &second, &third});
  EXPECT_EQ(testing::markup_of(merged),
            "<x14:conditionalFormatting xmlns:x14=\"urn:x14\" sqref=\"A1:B6 D1\">\n"
            "  <x14:cfRule type=\"cellIs\" dxfId=\"0\" priority=\"3\" operator=\"equal\"><x14:formula>1</x14:formula>"
            "</x14:cfRule>\n</x14:conditionalFormatting>");
}

TEST(MergedConditionalFormat, RulesWithoutPriorityAndBlocksWithoutRules) {
  const CfBlock unprioritised = block_of(
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" x:priority=\"4\"/></conditionalFormatting>");
  const CfBlock empty = block_of("<conditionalFormatting sqref=\"A2\"></conditionalFormatting>");
  // The prefixed x:priority is not the rule's priority, so the merged rule gains priority="0"
  // after its attributes; the block with no rules adds only its range A2.
  EXPECT_EQ(testing::markup_of(merged_conditional_format({&unprioritised, &empty})),
            "<conditionalFormatting sqref=\"A1:A2\"><cfRule type=\"cellIs\" x:priority=\"4\" priority=\"0\"/>"
            "</conditionalFormatting>");
  // A single block comes back as written.
  EXPECT_EQ(testing::markup_of(merged_conditional_format({&empty})),
            "<conditionalFormatting sqref=\"A2\"></conditionalFormatting>");
}

TEST(BlockMayMerge, EveryRangeMustParseAndNothingButSqref) {
  const struct {
    const char* sqref;
    bool parses;
  } sqrefs[] = {
      {"A1", true},         {"A1:B2 D4", true}, {"$A$1:$B$2", true}, {" A1\nB2 ", true},
      {"A:A", false},       {"1:1", false},     {"A1 A:A", false},   {"A1:B2:C3", false},
      {"A1:", false},       {"a1", false},      {"", false},         {"Sheet1!A1", false},
      {"XFE1", false},      {"A1\xC2\xA0" "B2", false}, {"\fA3:A6 C1", false},
  };
  for (const auto& c : sqrefs) {
    EXPECT_EQ(sqref_fully_parses(c.sqref), c.parses) << c.sqref;
    // block_may_merge agrees with sqref_fully_parses on every case. One range that does not parse
    // keeps the whole block out: a whole column or row, a lowercase or sheet-qualified reference,
    // XFE past the last column, or a no-break space or form feed used as a separator.
    EXPECT_EQ(block_may_merge(block_on(c.sqref)), c.parses) << c.sqref;
  }
  CfBlock unpaired = block_on("A1");
  // A start tag without its end, put right after the block's opening element, makes the block
  // refuse to merge.
  unpaired.events.insert(unpaired.events.begin() + 1, xml::OwnedEvent(xml::EventKind::StartTag, "x"));
  EXPECT_FALSE(block_may_merge(unpaired));
  // An attribute besides sqref, here pivot, also keeps a block out.
  EXPECT_FALSE(block_may_merge(block_of(
      "<conditionalFormatting pivot=\"1\" sqref=\"A1\"><cfRule type=\"cellIs\" priority=\"1\"/>"
      "</conditionalFormatting>")));
}

TEST(MayJoinMerge, OneRuleElementAndNoneNestedInIt) {
  EXPECT_TRUE(may_join_merge(block_on("A1")));
  // Read flat, the nested rule is the block's one rule; readers see the outer.
  const CfBlock nested = block_of(
      "<conditionalFormatting sqref=\"A1:C5\"><cfRule type=\"expression\" dxfId=\"1\" priority=\"2\"><formula>x"
      "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"equal\"><formula>1</formula></cfRule>"
      "</formula></cfRule></conditionalFormatting>");
  ASSERT_EQ(nested.rules.size(), 1u);
  // The block reads as one rule, yet it may not join a merge.
  EXPECT_FALSE(may_join_merge(nested));
}

}  // namespace
}  // namespace korvane::sheet

namespace korvane::sheet {
namespace {

// MergedCoverage records merged elements; covers(body, sqref) is asked of ranges under a rule
// body.
TEST(MergedCoverage, EveryRangeInsideAMergedRangeOfTheSameRule) {
  const CfBlock a = block_on("A1:B3");
  const CfBlock b = block_on("A4:B6 D2");
  const CfBlock c = block_on("A9");
  MergedCoverage coverage;
  coverage.add(testing::markup_of(merged_conditional_format({&a, &b})));
  coverage.add(testing::markup_of(merged_conditional_format({&c})));
  // An element with two rules is added as well, and Z1 is among the ranges expected not to be
  // covered below.
  coverage.add("<conditionalFormatting sqref=\"Z1\"><cfRule/><cfRule/></conditionalFormatting>");  // two rules
  const std::string& body = a.rules.at(0).body;
  // $A$2:$B$5 lies inside A1:B6 once its dollar signs are dropped; D2 and A9 come from the ranges
  // of the other merges.
  for (const char* covered : {"A1:B3", "A4:B6 D2", "$A$2:$B$5", "A9", "D2"}) EXPECT_TRUE(coverage.covers(body, covered)) << covered;
  for (const char* lost : {"A1:C3", "A6:B7", "A1", "A8", "Z1", ""}) EXPECT_FALSE(coverage.covers(body, lost)) << lost;
  // A body that no recorded element holds covers nothing, even on a range recorded for another
  // body.
  EXPECT_FALSE(coverage.covers("<cfRule type=\"other\"/>", "A1:B3"));
}

}  // namespace
}  // namespace korvane::sheet
