/*
 * Checks the member-list planners (calc chain, data model and external links) by printing each
 * plan as lines of kind and part. It covers which names each planner selects in any case, which
 * near misses it skips, and how the external-links estimate adds up. plan_of passes no held parts,
 * so these plans rest on member names, content types and sizes alone.
 */
#include <gtest/gtest.h>

#include "testing/workbook_fixtures.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

using korvane::testing::member;
using korvane::testing::workbook_with;

// Each edit as "<kind> <part>" for compact comparison.
std::vector<std::string> describe(const std::vector<Edit>& edits) {
  // An action of another kind prints with an empty kind.
  std::vector<std::string> lines;
  for (const Edit& edit : edits) {
    std::string kind;
    if (std::holds_alternative<Edit::RemovePart>(edit.action)) kind = "part";
    if (std::holds_alternative<Edit::RemoveContentTypeOverride>(edit.action)) kind = "override";
    if (std::holds_alternative<Edit::RemoveRelationshipsTo>(edit.action)) kind = "rels";
    if (const auto* strip = std::get_if<Edit::StripElement>(&edit.action)) kind = "strip:" + strip->element;
    lines.push_back(kind + " " + edit.part);
  }
  return lines;
}

std::vector<std::string> plan_of(const Transform& transform, const SourceWorkbook& workbook) {
  const PartMap parts;
  const Limits limits;
  const SheetScans sheets;
  const styles::FormatSet invisible;
  const auto edits = transform.plan({workbook, parts, limits, sheets, invisible});
  EXPECT_TRUE(edits.ok());
  return describe(*edits);
}

// Only the name xl/calcchain.xml, in any case, is removed; a suffix, another folder or a trailing
// slash misses. The three edits keep the member's own spelling.
TEST(CalcChainTest, SelectsOnlyTheUsualNameInAnyCase) {
  const auto workbook = workbook_with({member("xl/workbook.xml"), member("XL/CalcChain.xml"),
                                       member("xl/calcChain.xml.bak"), member("xl/other/calcChain.xml"),
                                       member("xl/calcchain.xml/")});
  EXPECT_EQ(plan_of(CalcChain(), workbook),
            (std::vector<std::string>{"part XL/CalcChain.xml", "override XL/CalcChain.xml", "rels XL/CalcChain.xml"}));
}

// Everything under xl/model/ goes, in any case and nested deeper too. The folder entry itself and
// a name that merely begins with xl/model do not.
TEST(DataModelTest, EveryPartBelowTheModelFolder) {
  const auto workbook = workbook_with({member("xl/model/"), member("xl/model/item.data"), member("xl/modelx"),
                                       member("XL/Model/sub/part.bin")});
  EXPECT_EQ(plan_of(DataModel(), workbook),
            (std::vector<std::string>{"part xl/model/item.data", "override xl/model/item.data",
                                      "rels xl/model/item.data", "part XL/Model/sub/part.bin",
                                      "override XL/Model/sub/part.bin", "rels XL/Model/sub/part.bin"}));
}

// Relationship parts and the folder entry are skipped even under xl/externalLinks/. A part
// elsewhere qualifies by its content type, matched in any case.
TEST(ExternalLinksTest, SelectsByFolderOrContentType) {
  const auto workbook = workbook_with({
      member("xl/externalLinks/externalLink1.xml", 100),
      member("xl/externalLinks/_rels/externalLink1.xml.rels", 5),
      member("xl/elsewhere/link.xml", 30, "application/vnd.openxmlformats-officedocument.spreadsheetml.EXTERNALLINK+xml"),
      member("XL/EXTERNALLINKS/odd.bin", 7),
      member("xl/externalLinks/"),
      member("xl/worksheets/sheet1.xml", 1000, "application/x"),
  });
  EXPECT_EQ(plan_of(ExternalLinks(), workbook),
            (std::vector<std::string>{"strip:sheetDataSet xl/externalLinks/externalLink1.xml",
                                      "strip:sheetDataSet xl/elsewhere/link.xml",
                                      "strip:sheetDataSet XL/EXTERNALLINKS/odd.bin"}));
}

TEST(ExternalLinksTest, EstimateCountsWholeStrippedParts) {
  const auto workbook = workbook_with({member("xl/externalLinks/a.xml", 100), member("xl/externalLinks/b.xml", 40)});
  const PartMap parts;
  const Limits limits;
  const SheetScans sheets;
  const styles::FormatSet invisible;
  const PlanContext context{workbook, parts, limits, sheets, invisible};
  const ExternalLinks links;
  EXPECT_EQ(links.estimated_rewrite_savings(context, {}), 0u);
  const std::vector<Edit> edits = {{"xl/externalLinks/a.xml", Edit::StripElement{"sheetDataSet"}},
                                   {"xl/externalLinks/a.xml", Edit::StripElement{"sheetDataSet"}},
                                   {"XL/externalLinks/b.xml", Edit::StripElement{"sheetDataSet"}},
                                   {"xl/externalLinks/b.xml", Edit::RemovePart{}}};
  // 200 is a.xml's 100 counted twice; the strip of XL/externalLinks/b.xml and the removal of b.xml
  // add nothing.
  EXPECT_EQ(links.estimated_rewrite_savings(context, edits), 200u);
}

// A workbook with none of these parts gives empty plans.
TEST(PartRemovalTest, NothingToDoInAPlainWorkbook) {
  const auto workbook = workbook_with({member("[Content_Types].xml"), member("xl/workbook.xml")});
  EXPECT_TRUE(plan_of(CalcChain(), workbook).empty());
  EXPECT_TRUE(plan_of(DataModel(), workbook).empty());
  EXPECT_TRUE(plan_of(ExternalLinks(), workbook).empty());
}

}  // namespace
}  // namespace korvane::transforms
