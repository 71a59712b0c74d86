/*
 * Checks `category` against a table of member names and content types that reaches every label.
 * Some rows show where rule order or case decides the result. Others pin the exact text of two
 * labels that other modules compare.
 */
#include "opc/category.h"

#include <gtest/gtest.h>

namespace korvane::opc {
namespace {

// The shared prefix of SpreadsheetML content types; sheet_ml appends the part-specific rest.
constexpr std::string_view kSheetMl = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

std::string sheet_ml(std::string_view rest) { return std::string(kSheetMl) + std::string(rest); }

TEST(CategoryTest, LabelsEveryKindOfMember) {
  // Owning strings, so literals and sheet_ml results can share one table; `type` is turned into a
  // borrowed view when it is checked.
  struct Case {
    std::string name;
    std::optional<std::string> type;
    std::string_view label;
  };
  // Several rows depend on order: "pivotTable+xml" also contains "table+xml" but the pivot table
  // rule comes first, a chartsheet type matches "chart", and "core-properties" in an
  // openxmlformats-package type contains "package" and so lands in embedding.
  const Case cases[] = {
      {"xl/", std::nullopt, labels::directory},
      {"xl/", "image/png", labels::directory},
      {"[Content_Types].xml", std::nullopt, labels::package},
      {"[content_types].XML", "application/xml", labels::package},
      {"_rels/.rels", "application/vnd.openxmlformats-package.relationships+xml", labels::package},
      {"xl/pivotCache/pivotCacheDefinition1.xml", sheet_ml("pivotCacheDefinition+xml"),
       labels::pivot_cache_definition},
      {"xl/pivotCache/pivotCacheRecords1.xml", sheet_ml("pivotCacheRecords+xml"), labels::pivot_cache_records},
      {"xl/pivotTables/pivotTable1.xml", sheet_ml("pivotTable+xml"), labels::pivot_table},
      {"xl/worksheets/sheet1.xml", sheet_ml("worksheet+xml"), labels::worksheet},
      {"xl/sharedStrings.xml", sheet_ml("sharedStrings+xml"), labels::shared_strings},
      {"xl/styles.xml", sheet_ml("styles+xml"), labels::styles},
      {"xl/media/image1.png", "IMAGE/PNG", labels::image},
      {"xl/model/item.data", "application/vnd.ms-excel.model", labels::data_model},
      {"xl/calcChain.xml", sheet_ml("calcChain+xml"), labels::calc_chain},
      {"xl/externalLinks/externalLink1.xml", sheet_ml("externalLink+xml"), labels::external_link},
      {"xl/charts/chart1.xml", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml", labels::chart},
      {"xl/chartsheets/sheet1.xml", sheet_ml("chartsheet+xml"), labels::chart},
      {"xl/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawing+xml", labels::drawing},
      {"xl/drawings/vmlDrawing1.vml", "application/vnd.openxmlformats-officedocument.vmlDrawing",
       labels::drawing},
      {"xl/embeddings/oleObject1.bin", "application/vnd.openxmlformats-officedocument.oleObject",
       labels::embedding},
      {"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml", labels::embedding},
      {"xl/revisions/revisionHeaders.xml", sheet_ml("revisionHeaders+xml"), labels::revision},
      {"xl/revisions/userNames.xml", sheet_ml("userNames+xml"), labels::revision},
      {"xl/vbaProject.bin", "application/vnd.ms-office.vbaProject", labels::vba},
      // A macro-enabled workbook's type names "macro" before "sheet.main".
      {"xl/workbook.xml", "application/vnd.ms-excel.sheet.macroEnabled.main+xml", labels::vba},
      {"xl/comments1.xml", sheet_ml("comments+xml"), labels::comments},
      {"xl/persons/person.xml", "application/vnd.ms-excel.person+xml", labels::comments},
      {"xl/tables/table1.xml", sheet_ml("table+xml"), labels::table},
      {"xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml", labels::theme},
      {"customXml/item1.xml", std::nullopt, labels::custom_xml},
      {"customxml/item1.xml", std::nullopt, labels::other},
      {"x/props.xml", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml",
       labels::custom_xml},
      {"xl/xmlMaps.xml", "application/xmldata", labels::custom_xml},
      {"xl/printerSettings/printerSettings1.bin",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings", labels::printer_settings},
      {"xl/workbook.xml", sheet_ml("sheet.main+xml"), labels::workbook},
      {"xl/workbook.xml", sheet_ml("template.main+xml"), labels::workbook},
      {"docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml", labels::other},
      {"[trash]/0000.dat", std::nullopt, labels::other},
      // An upper-case .RELS misses the name rule; its type names "package".
      {"xl/_rels/workbook.xml.RELS", "application/vnd.openxmlformats-package.relationships+xml",
       labels::embedding},
  };
  // The optional view borrows from c.type, which outlives the call; a failure prints the name and
  // the type, or "(none)" when there is no type.
  for (const Case& c : cases) {
    std::optional<std::string_view> type;
    if (c.type) type = *c.type;
    EXPECT_EQ(category(c.name, type), c.label) << c.name << " " << c.type.value_or("(none)");
  }
}

// Only the two pivot cache labels are pinned to their exact text here; renaming them would break
// the modules that compare them.
TEST(CategoryTest, LabelsAreTheTextsOtherModulesCompare) {
  EXPECT_EQ(labels::pivot_cache_definition, "pivot_cache_definition");
  EXPECT_EQ(labels::pivot_cache_records, "pivot_cache_records");
}

}  // namespace
}  // namespace korvane::opc
