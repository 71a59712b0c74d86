/*
 * Checks anchor_tables against relationships and table parts built by hand. The cases cover
 * widening by every table found, each way the flag stays or becomes set, a sheet name in mixed
 * case, a worksheet at the package root, and errors passed through unchanged. Each test starts
 * with an empty extent and the flag set, so a clear flag at the end shows that every table was
 * found and read.
 */
#include "sheet/anchor_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::sheet {
namespace {

constexpr const char* kTableType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
constexpr const char* kDrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

std::string rels(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// Builds one Relationship element. With external set, it adds an external TargetMode, which
// anchor_tables skips.
std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                         bool external = false) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" +
         (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string table(const std::string& ref) { return "<table ref=\"" + ref + "\"/>"; }

class AnchorTablesTest : public ::testing::Test {
 protected:
  // Registers each part name under itself in names, and sets the flag so each test can see whether
  // anchor_tables clears it.
  AnchorTablesTest() {
    for (const char* name : {"xl/worksheets/sheet1.xml", "xl/tables/table1.xml", "xl/tables/table2.xml",
                             "xl/drawings/drawing1.xml"}) {
      names[name] = name;
    }
    scan.tables_unresolved = true;
  }

  Status anchor(std::string_view sheet = "xl/worksheets/sheet1.xml") {
    return anchor_tables(sheet, scan, parts, names, limits, progress);
  }

  PartMap parts;
  opc::NameMap names;
  Limits limits;
  FunctionProgress progress;
  SheetScan scan;
};

TEST_F(AnchorTablesTest, EveryTableFoundWidensAndClears) {
  parts["xl/worksheets/_rels/sheet1.xml.rels"] =
      rels(relationship("rId1", kTableType, "../tables/table1.xml") +
           relationship("rId2", kTableType, "../tables/table2.xml"));
  parts["xl/tables/table1.xml"] = table("B2:D40");
  parts["xl/tables/table2.xml"] = table("F1:G3");
  // Extents are rows then columns. B2:D40 reaches {40, 4} and F1:G3 reaches {3, 7}, so starting
  // from {50, 1} each dimension keeps its largest value and gives {50, 7}.
  scan.anchored_extent = Extent{50, 1};
  ASSERT_TRUE(anchor().ok());
  EXPECT_EQ(scan.anchored_extent, (Extent{50, 7}));
  EXPECT_FALSE(scan.tables_unresolved);
}

// A table whose range does not read may cover any cell: the worksheet
// stays unresolved, and no reduction trims it.
TEST_F(AnchorTablesTest, ATableRangeThatDoesNotReadLeavesTheFlagSet) {
  parts["xl/worksheets/_rels/sheet1.xml.rels"] = rels(relationship("rId1", kTableType, "../tables/table1.xml"));
  // The range reads as far as D40, so the extent still widens to {40, 4}, but the trailing text
  // marks the table as not fully read.
  parts["xl/tables/table1.xml"] = table("B2:D40 Sheet1!Z99");
  ASSERT_TRUE(anchor().ok());
  EXPECT_EQ(scan.anchored_extent, (Extent{40, 4}));
  EXPECT_TRUE(scan.tables_unresolved);
}

TEST_F(AnchorTablesTest, StoredNameCaseDoesNotMatter) {
  parts["xl/worksheets/_rels/sheet1.xml.rels"] = rels(relationship("rId1", kTableType, "../tables/table1.xml"));
  parts["xl/tables/table1.xml"] = table("B2:D40");
  // The sheet name is given in mixed case, and anchor_tables lowercases it before it builds the
  // relationships name.
  ASSERT_TRUE(anchor("XL/Worksheets/Sheet1.xml").ok());
  EXPECT_EQ(scan.anchored_extent, (Extent{40, 4}));
  EXPECT_FALSE(scan.tables_unresolved);
}

TEST_F(AnchorTablesTest, WithoutRelationshipsPartNothingChanges) {
  parts["xl/tables/table1.xml"] = table("B2:D40");
  ASSERT_TRUE(anchor().ok());
  EXPECT_EQ(scan.anchored_extent, (Extent{0, 0}));
  EXPECT_TRUE(scan.tables_unresolved);
}

TEST_F(AnchorTablesTest, NoTableRelationshipsLeavesTheFlagSet) {
  parts["xl/worksheets/_rels/sheet1.xml.rels"] =
      rels(relationship("rId1", kDrawingType, "../drawings/drawing1.xml") +
           relationship("rId2", kTableType, "http://example.com/table", true));
  // The flag starts clear, but a drawing and an external table are the only relationships and
  // neither counts, so the flag is set again.
  scan.tables_unresolved = false;
  ASSERT_TRUE(anchor().ok());
  EXPECT_TRUE(scan.tables_unresolved);
  EXPECT_EQ(scan.anchored_extent, (Extent{0, 0}));
}

TEST_F(AnchorTablesTest, ATableNotHeldLeavesTheFlagSetButOthersWiden) {
  parts["xl/worksheets/_rels/sheet1.xml.rels"] =
      rels(relationship("rId1", kTableType, "../tables/table1.xml") +
           relationship("rId2", kTableType, "../tables/table2.xml"));
  // table1 is named but not held, so table2 alone widens the extent to {9, 3} and the flag stays
  // set.
  parts["xl/tables/table2.xml"] = table("A1:C9");
  ASSERT_TRUE(anchor().ok());
  EXPECT_EQ(scan.anchored_extent, (Extent{9, 3}));
  EXPECT_TRUE(scan.tables_unresolved);
}

TEST_F(AnchorTablesTest, RootWorksheetUsesTheRootRelationshipsFolder) {
  names["sheet.xml"] = "sheet.xml";
  // A worksheet at the root of the package takes its relationships from the root _rels folder, and
  // its target is written from the root.
  parts["_rels/sheet.xml.rels"] = rels(relationship("rId1", kTableType, "xl/tables/table1.xml"));
  parts["xl/tables/table1.xml"] = table("A1:B2");
  ASSERT_TRUE(anchor("sheet.xml").ok());
  EXPECT_EQ(scan.anchored_extent, (Extent{2, 2}));
  EXPECT_FALSE(scan.tables_unresolved);
}

TEST_F(AnchorTablesTest, ErrorsPassUnchanged) {
  parts["xl/worksheets/_rels/sheet1.xml.rels"] = rels(relationship("rId1", kTableType, "../tables/table1.xml"));
  // An unterminated table element makes the table reader fail, and the error's detail begins with
  // the table's part name.
  parts["xl/tables/table1.xml"] = "<table ref=\"A1:B2\"";
  const Status table_error = anchor();
  ASSERT_FALSE(table_error.ok());
  EXPECT_EQ(table_error.error().detail().rfind("table XML in xl/tables/table1.xml: ", 0), 0u);

  // A relationships part that is not well-formed fails as an invalid package.
  parts["xl/worksheets/_rels/sheet1.xml.rels"] = "<Relationships>";
  const Status rels_error = anchor();
  ASSERT_FALSE(rels_error.ok());
  EXPECT_EQ(rels_error.error().kind(), Error::Kind::InvalidPackage);

  parts["xl/worksheets/_rels/sheet1.xml.rels"] = rels(relationship("rId1", kTableType, "../tables/table1.xml"));
  // A limit of zero relationships fails even this part with one relationship. anchor_tables keeps
  // its own counter, yet the parser still applies the limit.
  limits.relationships = 0;
  const Status limit_error = anchor();
  ASSERT_FALSE(limit_error.ok());
  EXPECT_EQ(limit_error.error(), Error::resource_limit("relationship count"));
}

}  // namespace
}  // namespace korvane::sheet
