#include "transforms/conditional_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "support/xml/xml_reader.h"

namespace korvane::transforms {
namespace {

using conditional_formats::may_merge;
using conditional_formats::merge_groups;
using Groups = std::vector<std::vector<std::uint32_t>>;

CfBlock block_of(const std::string& xml_text) {
  xml::Reader reader(xml_text, xml::ReaderOptions::worksheet());
  CfBlock block;
  for (;;) {
    auto event = reader.next();
    EXPECT_TRUE(event.ok()) << xml_text;
    if (!event || event->kind() == xml::EventKind::EndOfInput) break;
    block.events.emplace_back(*event);
  }
  if (auto sqref = block.events.front().attribute("sqref")) block.sqref = std::string(sqref->raw_value);
  block.rules = sheet::cf_rules(block.events);
  return block;
}

// A block holding one "greater than 5" rule over `sqref`; `dxf` tells the
// format apart.
CfBlock block(const std::string& sqref, std::uint32_t priority, int dxf = 0) {
  return block_of("<conditionalFormatting sqref=\"" + sqref + "\"><cfRule type=\"cellIs\" dxfId=\"" +
                  std::to_string(dxf) + "\" priority=\"" + std::to_string(priority) +
                  "\" operator=\"greaterThan\"><formula>5</formula></cfRule></conditionalFormatting>");
}

SheetScan sheet_with(std::vector<CfBlock> blocks, std::vector<std::uint32_t> other_priorities = {}) {
  SheetScan scan;
  for (const CfBlock& b : blocks) {
    for (const CfRule& rule : b.rules) scan.cf_priorities.push_back(rule.priority);
  }
  scan.cf_priorities.insert(scan.cf_priorities.end(), other_priorities.begin(), other_priorities.end());
  scan.cf_blocks = std::move(blocks);
  return scan;
}

TEST(ConditionalFormatGroupsTest, PrioritiesOfOtherRulesBetweenTheGroupsStopAMerge) {
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 4)})), (Groups{{0, 1}}));
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 5)}, {4})), Groups{});
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 4)}, {1, 9})), (Groups{{0, 1}}));
  // A priority the group itself holds twice is no obstacle.
  EXPECT_EQ(merge_groups(sheet_with({block("A1", 3), block("A2", 5), block("A3", 3)})), (Groups{{0, 1, 2}}));
}

TEST(ConditionalFormatGroupsTest, GroupsByRuleBodyInBodyOrder) {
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
      {"<conditionalFormatting sqref=\"A0\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"XFE1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"Sheet1!A1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting pivot=\"1\" sqref=\"A1\">" + rule + "</conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\">"
       "<formula>A1&gt;2</formula></cfRule></conditionalFormatting>", false},
      {"<conditionalFormatting sqref=\"A1\"><cfRule type=\"duplicateValues\" dxfId=\"0\" priority=\"1\"/>"
       "</conditionalFormatting>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_merge(block_of(c.xml)), c.merges) << c.xml;
    EXPECT_EQ(merge_groups(sheet_with({block_of(c.xml), block_of(c.xml)})).size(), c.merges ? 1u : 0u) << c.xml;
  }
}

}  // namespace
}  // namespace korvane::transforms
