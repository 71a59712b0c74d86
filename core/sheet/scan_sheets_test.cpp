/*
 * Tests of scan_sheets over fixture workbooks and hand-built archives. They cover the facts
 * recorded for a worksheet and when the archive is opened at all. They also cover how table
 * relationships anchor extents, and how damaged, missing or changed worksheets fail. Each
 * worksheet member carries the size and BLAKE3 digest that the strict read would record, since the
 * scan checks the bytes it reads against them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "opc/category.h"
#include "opc/open_source.h"
#include "sheet/sheet_passes.h"
#include "support/blake3.h"
#include "testing/raw_zip.h"
#include "testing/scratch_file.h"
#include "testing/workbook_fixtures.h"

namespace korvane {
namespace {

std::filesystem::path fixture(std::string_view name) {
  // Fixtures are found under the source tree named by KORVANE_SOURCE_DIR.
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures" / name;
}

// The record of a worksheet as the strict read made it from `bytes`.
Member worksheet_member(std::string name, std::string_view bytes = {}) {
  // With no bytes given, the size is 0 and the digest is that of empty input.
  Member member = testing::member(std::move(name));
  member.category = std::string(opc::labels::worksheet);
  member.size = bytes.size();
  Blake3 hash;
  hash.update(bytes);
  member.digest = hash.hex_digest();
  return member;
}

class ScanSheetsTest : public ::testing::Test {
 protected:
  // Every scan shares the fixture's parts, invisible formats, limits and progress, so a test
  // changes parts between scans to vary the tables.
  Result<SheetScans> scan(const File& file, const std::vector<Member>& members) {
    return sheet::scan_sheets(file, members, parts, invisible, limits, progress);
  }

  PartMap parts;
  styles::FormatSet invisible;
  Limits limits;
  FunctionProgress progress;
};

// Each fixture holds two worksheets; only sheet1's facts are checked, and its content and
// dimension extents agree with its maximum row and column 4.
TEST_F(ScanSheetsTest, FixtureWorkbooks) {
  const struct {
    const char* name;
    std::uint32_t rows;
    std::uint64_t cells;
    std::size_t shared_strings;
    std::size_t cf_blocks;
  } cases[] = {
      {"xlsxwriter.xlsx", 61, 244, 64, 1},
      {"calc_chain.xlsx", 61, 244, 64, 1},
      {"openpyxl.xlsx", 60, 240, 0, 0},  // inline strings, formulas with empty values
      {"libreoffice.xlsx", 60, 240, 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = File::open_read(fixture(c.name));
    ASSERT_TRUE(file.ok());
    auto workbook = open_source(*file, limits, progress);
    ASSERT_TRUE(workbook.ok()) << workbook.error().display();
    auto sheets = sheet::scan_sheets(*file, workbook->members, workbook->metadata, invisible, limits, progress);
    ASSERT_TRUE(sheets.ok()) << sheets.error().display();
    ASSERT_EQ(sheets->size(), 2u);
    const SheetScan& data = sheets->at("xl/worksheets/sheet1.xml");
    EXPECT_EQ(data.content_extent, (Extent{c.rows, 4}));
    EXPECT_EQ(data.dimension_extent, (Extent{c.rows, 4}));
    EXPECT_EQ(data.max_row, c.rows);
    EXPECT_EQ(data.max_col, 4u);
    EXPECT_EQ(data.cell_count, c.cells);
    EXPECT_EQ(data.blank_cells, 0u);
    EXPECT_EQ(data.shared_strings_used.size(), c.shared_strings);
    ASSERT_EQ(data.cf_groups.size(), c.cf_blocks);
    EXPECT_EQ(data.cf_priorities.size(), c.cf_blocks);
    // A fixture with one conditional format has it on C2:C61, as one group with one candidate and
    // one mergeable rule.
    if (c.cf_blocks == 1) {
      const CfRuleGroup& group = data.cf_groups.begin()->second;
      EXPECT_EQ(group.first.sqref, "C2:C61");
      EXPECT_EQ(group.candidates.size(), 1u);
      ASSERT_EQ(group.first.rules.size(), 1u);
      EXPECT_TRUE(group.first.rules[0].mergeable());
    }
    EXPECT_FALSE(data.tables_unresolved);
  }
}

TEST_F(ScanSheetsTest, NoWorksheetsReadsNothing) {
  const testing::ScratchFile not_a_zip("not a zip at all");
  // A file that is no archive still scans when no member is a worksheet, because scan_sheets
  // returns before opening it.
  const auto sheets = scan(not_a_zip.file(), {testing::member("xl/workbook.xml")});
  ASSERT_TRUE(sheets.ok());
  EXPECT_TRUE(sheets->empty());
  // With a worksheet the archive is opened, and its failure reported.
  const auto failed = scan(not_a_zip.file(), {worksheet_member("xl/worksheets/sheet1.xml")});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), Error::Kind::Zip);
}

TEST_F(ScanSheetsTest, TablesAnchorAndMissingMembersFail) {
  constexpr const char* kSheet =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
      "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>";
  testing::RawZip zip;
  // Sheet1.xml is deflated and sheet2.xml stored, so both ways of reading an entry run through the
  // scan.
  zip.add_deflated("xl/worksheets/Sheet1.xml", kSheet);
  zip.add_stored("xl/worksheets/sheet2.xml", kSheet);
  const testing::ScratchFile file(zip.bytes());
  // The relationships part is named for a lowercase sheet1.xml, yet it anchors the table of
  // Sheet1.xml.
  parts["xl/worksheets/_rels/sheet1.xml.rels"] =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" "
      "Target=\"../tables/table1.xml\"/></Relationships>";
  parts["xl/tables/table1.xml"] = "<table ref=\"A1:C12\"/>";
  const std::vector<Member> members = {worksheet_member("xl/worksheets/Sheet1.xml", kSheet),
                                       worksheet_member("xl/worksheets/sheet2.xml", kSheet),
                                       testing::member("xl/tables/table1.xml")};
  const auto sheets = scan(file.file(), members);
  ASSERT_TRUE(sheets.ok()) << sheets.error().display();
  const SheetScan& first = sheets->at("xl/worksheets/Sheet1.xml");
  EXPECT_FALSE(first.tables_unresolved);
  // The table's ref A1:C12 reaches row 12 and column C, the third, giving {12, 3}.
  EXPECT_EQ(first.anchored_extent, (Extent{12, 3}));
  const SheetScan& second = sheets->at("xl/worksheets/sheet2.xml");  // no relationships part held
  EXPECT_TRUE(second.tables_unresolved);
  // An unresolved worksheet keeps an anchored extent of 0 by 0.
  EXPECT_EQ(second.anchored_extent, (Extent{0, 0}));

  parts["xl/tables/table1.xml"] = "<table ref=\"A1:C12\">";
  // The trailing "<" leaves the table part ill-formed, and the failure names the table part, not a
  // worksheet.
  parts["xl/tables/table1.xml"] += "<";
  const auto bad_table = scan(file.file(), members);
  ASSERT_FALSE(bad_table.ok());
  EXPECT_EQ(bad_table.error().detail().rfind("table XML in xl/tables/table1.xml: ", 0), 0u);

  // A worksheet member absent from the archive fails as a Zip error.
  const auto missing = scan(file.file(), {worksheet_member("xl/worksheets/sheet9.xml")});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), Error::Kind::Zip);
}

TEST_F(ScanSheetsTest, DamagedWorksheetNamesThePart) {
  constexpr const char* kDamaged = "<worksheet><sheetData><row r=\"1\"></sheetData>";
  testing::RawZip zip;
  zip.add_stored("xl/worksheets/sheet1.xml", kDamaged);
  const testing::ScratchFile file(zip.bytes());
  const auto sheets = scan(file.file(), {worksheet_member("xl/worksheets/sheet1.xml", kDamaged)});
  ASSERT_FALSE(sheets.ok());
  // The reader's text names the part, the tag it expected and the one it found.
  EXPECT_EQ(sheets.error().detail(),
            "worksheet XML in xl/worksheets/sheet1.xml: ill-formed document: expected `</row>`, but `</sheetData>` "
            "was found");
}

// The scan reads the bytes that the strict read hashed, or none: a worksheet
// replaced since (same length, same CRC-32 in its new entry) fails, whether
// or not its new bytes are well-formed.
TEST_F(ScanSheetsTest, AWorksheetChangedSinceTheStrictReadFails) {
  constexpr std::string_view kRecorded = "<worksheet><sheetData><row r=\"1\"/></sheetData></worksheet>";
  for (const std::string_view now : {"<worksheet><sheetData><row r=\"2\"/></sheetData></worksheet>",
                                     "<worksheet><sheetData><row r=\"1\"></sheetData></worksheet>"}) {
    testing::RawZip zip;
    // The archive holds only the new bytes, while the member records the size and digest of
    // kRecorded.
    zip.add_deflated("xl/worksheets/sheet1.xml", std::string(now));
    const testing::ScratchFile file(zip.bytes());
    const auto sheets = scan(file.file(), {worksheet_member("xl/worksheets/sheet1.xml", kRecorded)});
    ASSERT_FALSE(sheets.ok());
    // Both replacements, the well-formed one and the ill-formed one, fail with the same
    // verification error, never an XML error.
    EXPECT_EQ(sheets.error().display(),
              "verification failed: source changed while its worksheets were scanned: xl/worksheets/sheet1.xml");
  }
}

}  // namespace
}  // namespace korvane
