/*
 * Tests edit_parts on a small deflated archive whose member records carry each part's size and
 * BLAKE3 digest. Package builds the archive and its records, and an optional held map gives the
 * parts the strict read would keep. Its edit method writes the archive to a scratch file, opens it
 * and runs the edits. The cases cover removal, case-insensitive lookup, edits that build on each
 * other, conflicting reductions, the size bound, a changed source and UTF-8 checks.
 */
#include "xml_edit/edit_parts.h"

#include <gtest/gtest.h>

#include "support/blake3.h"
#include "testing/raw_zip.h"
#include "testing/scratch_file.h"
#include "testing/workbook_fixtures.h"

namespace korvane {
namespace {

using korvane::testing::member;
using korvane::testing::RawZip;
using korvane::testing::ScratchFile;

// At 1 MiB this is far above every part here, so only the bounded-read test meets a limit.
constexpr std::uint64_t kLimit = 1 << 20;

const char* const kTypes =
    "<Types>\n"
    "  <Override PartName=\"/xl/calcChain.xml\" ContentType=\"c\"/>\n"
    "  <Override PartName=\"/xl/model/item.data\" ContentType=\"m\"/>\n"
    "</Types>";
// From xl/workbook.xml, rId2 resolves to xl/calcChain.xml and is cut. rId3 resolves to the same
// part when case is ignored, but its TargetMode matches External when case is ignored, so it
// stays.
const char* const kWorkbookRels =
    "<Relationships>\n"
    "  <Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>\n"
    "  <Relationship Id=\"rId2\" Target=\"calcChain.xml\"/>\n"
    "  <Relationship Id=\"rId3\" Target=\"../xl/CALCCHAIN.xml\" TargetMode=\"EXTERNAL\"/>\n"
    "</Relationships>";
// From xl/worksheets/, ../calcChain.xml resolves to xl/calcChain.xml, so this part's only
// relationship is cut and the part empties.
const char* const kSheetRels =
    "<Relationships>\n  <Relationship Id=\"rId1\" Target=\"../calcChain.xml\"/>\n</Relationships>";

// A small package: the parts live in the archive; the held parts map is
// given separately, as the strict read would hold them. Each member is
// recorded with the size and digest of its bytes.
struct Package {
  Package() {
    add("[Content_Types].xml", kTypes);
    add("xl/workbook.xml", "<workbook a=\"1\"><sheets/></workbook>");
    add("xl/_rels/workbook.xml.rels", kWorkbookRels);
    add("xl/worksheets/sheet1.xml", "<worksheet/>");
    add("xl/worksheets/_rels/sheet1.xml.rels", kSheetRels);
    add("xl/calcChain.xml", "<calcChain/>");
    add("xl/_rels/calcChain.xml.rels", "<Relationships/>");
    add("xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition saveData='1'></pivotCacheDefinition>");
    add("custom.xml", "<c/>");
    add("_rels/custom.xml.rels", "<Relationships/>");
  }

  // Records the size and digest of exactly the bytes stored, which read_recorded later compares
  // with what the archive yields.
  void add(const std::string& name, std::string_view bytes) {
    zip.add_deflated(name, bytes);
    // Members keep insertion order, so members[7] is the pivot cache definition that the change
    // tests alter.
    members.push_back(member(name));
    members.back().size = bytes.size();
    Blake3 hash;
    hash.update(bytes);
    members.back().digest = hash.hex_digest();
  }

  // Each call gets a fresh scratch file and reader, so one Package can run several edit lists.
  Result<EditedParts> edit(const std::vector<Edit>& edits, std::uint64_t limit = kLimit) {
    ScratchFile file(zip.bytes());
    auto archive = zip::ZipReader::open(file.file());
    EXPECT_TRUE(archive.ok());
    return edit_parts(*archive, members, held, edits, limit);
  }

  RawZip zip;
  std::vector<Member> members;
  PartMap held;
};

// These are the three edits that drop a part: the part itself, its content type Override, and
// every relationship pointing at it.
std::vector<Edit> remove_calc_chain() {
  return {{"xl/calcChain.xml", Edit::RemovePart{}},
          {"xl/calcChain.xml", Edit::RemoveContentTypeOverride{}},
          {"xl/calcChain.xml", Edit::RemoveRelationshipsTo{}}};
}

// calcChain's own relationships part goes with it through remove_parts. sheet1's relationships
// part goes because its only relationship is cut and it empties. The workbook relationships keep
// rId1 and the External rId3.
TEST(EditPartsTest, RemovingAPartTakesItsOverrideAndRelationships) {
  Package package;
  const auto edited = package.edit(remove_calc_chain());
  ASSERT_TRUE(edited.ok()) << edited.error().display();
  EXPECT_EQ(edited->removed, (std::set<std::string>{"xl/_rels/calcChain.xml.rels", "xl/calcChain.xml",
                                                     "xl/worksheets/_rels/sheet1.xml.rels"}));
  EXPECT_EQ(edited->replaced.at("[Content_Types].xml"),
            "<Types>\n  <Override PartName=\"/xl/model/item.data\" ContentType=\"m\"/>\n</Types>");
  EXPECT_EQ(edited->replaced.at("xl/_rels/workbook.xml.rels"),
            "<Relationships>\n"
            "  <Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>\n"
            "  <Relationship Id=\"rId3\" Target=\"../xl/CALCCHAIN.xml\" TargetMode=\"EXTERNAL\"/>\n"
            "</Relationships>");
  EXPECT_FALSE(edited->replaced.contains("xl/worksheets/_rels/sheet1.xml.rels"));  // emptied, so removed
  EXPECT_EQ(edited->replaced.size(), 2u);
}

// custom.xml sits at the package root, so its relationships part is _rels/custom.xml.rels, found
// through the lower-cased index.
TEST(EditPartsTest, RootPartsTakeTheirOwnRelationshipsPart) {
  Package package;
  const auto edited = package.edit({{"custom.xml", Edit::RemovePart{}}});
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(edited->removed, (std::set<std::string>{"_rels/custom.xml.rels", "custom.xml"}));
}

// An upper-cased name resolves to the stored name. Each in-place edit reads the previous one's
// bytes from replaced, and removing an attribute that is not there changes nothing.
TEST(EditPartsTest, InPlaceEditsBuildOnEachOtherUnderTheStoredName) {
  Package package;
  const std::string pivot = "xl/pivotCache/pivotCacheDefinition1.xml";
  const auto edited = package.edit({
      {"XL/PivotCache/PivotCacheDefinition1.XML", Edit::SetRootAttribute{"saveData", "0"}},
      {pivot, Edit::SetRootAttribute{"refreshOnLoad", "1"}},
      {pivot, Edit::RemoveRootAttribute{"missing"}},
      {pivot, Edit::RemoveRootAttribute{"saveData"}},
      {"xl/absent.xml", Edit::SetRootAttribute{"a", "b"}},
      {"xl/calcChain.xml", Edit::RemovePart{}},
      {"xl/calcChain.xml", Edit::SetRootAttribute{"a", "b"}},
  });
  ASSERT_TRUE(edited.ok()) << edited.error().display();
  // Traced: saveData becomes 0, refreshOnLoad is added, then saveData is removed.
  EXPECT_EQ(edited->replaced.at(pivot), "<pivotCacheDefinition refreshOnLoad=\"1\"></pivotCacheDefinition>");
  // resolve skips edits on a removed part and on xl/absent.xml, which has no member.
  EXPECT_FALSE(edited->replaced.contains("xl/calcChain.xml"));
  EXPECT_FALSE(edited->replaced.contains("xl/absent.xml"));
}

// A Replace on a part that already has sheet operations is dropped, and later Sheet operations
// merge in. Two equal strips on one part agree.
TEST(EditPartsTest, ReplaceStripAndSheetConflicts) {
  Package package;
  const std::string sheet = "xl/worksheets/sheet1.xml";
  SheetOp first;
  first.last_row = 10;
  SheetOp second;
  second.last_row = 20;
  const auto edited = package.edit({
      {sheet, Edit::Sheet{first}},
      {sheet, Edit::Replace{"ignored"}},
      {sheet, Edit::Sheet{second}},
      {"custom.xml", Edit::StripElement{"sheetDataSet"}},
      {"custom.xml", Edit::StripElement{"sheetDataSet"}},
      {"xl/workbook.xml", Edit::SetRootAttribute{"b", "2"}},
  });
  ASSERT_TRUE(edited.ok()) << edited.error().display();
  EXPECT_EQ(edited->sheet_ops.at(sheet).last_row, 20u);
  EXPECT_FALSE(edited->replaced.contains(sheet));
  EXPECT_EQ(edited->strip.at("custom.xml"), "sheetDataSet");

  // The first list fails because Replace finds the part already in replaced after the in-place
  // edit. The second fails because the two strips name different elements.
  const std::pair<std::vector<Edit>, const char*> conflicts[] = {
      {{{"xl/workbook.xml", Edit::SetRootAttribute{"b", "2"}}, {"xl/workbook.xml", Edit::Replace{"x"}}},
       "invalid package: two reductions edited the same part: xl/workbook.xml"},
      {{{"custom.xml", Edit::StripElement{"a"}}, {"custom.xml", Edit::StripElement{"b"}}},
       "invalid package: two reductions edited the same part: custom.xml"},
  };
  for (const auto& [edits, text] : conflicts) {
    const auto result = package.edit(edits);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), text);
  }
  // An in-place edit after a replacement works on the new bytes.
  const auto chained = package.edit({{"xl/workbook.xml", Edit::Replace{"<w>x</w>"}},
                                     {"xl/workbook.xml", Edit::SetRootAttribute{"b", "2"}}});
  ASSERT_TRUE(chained.ok()) << chained.error().display();
  // current_bytes looks in replaced first, so the attribute is set on the new <w> bytes.
  EXPECT_EQ(chained->replaced.at("xl/workbook.xml"), "<w b=\"2\">x</w>");
}

// The limit bounds sizes read from the archive: a limit equal to the part's length passes, and one
// byte less fails.
TEST(EditPartsTest, PartsReadFromTheArchiveAreBounded) {
  Package package;
  const std::string bytes = "<pivotCacheDefinition saveData='1'></pivotCacheDefinition>";
  const std::vector<Edit> edit = {
      {"xl/pivotCache/pivotCacheDefinition1.xml", Edit::SetRootAttribute{"refreshOnLoad", "1"}}};
  EXPECT_TRUE(package.edit(edit, bytes.size()).ok());
  const auto too_large = package.edit(edit, bytes.size() - 1);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().display(),
            "resource limit exceeded: part too large to edit in memory: xl/pivotCache/pivotCacheDefinition1.xml");
  // Held parts are not bounded and are used before the archive.
  package.held["xl/pivotcache/pivotcachedefinition1.xml"] = "<pivotCacheDefinition held='1'>x</pivotCacheDefinition>";
  // A limit of 1 would refuse any archive read, so success shows that the held bytes, keyed by
  // lower-cased name, were used.
  const auto held = package.edit(edit, 1);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(held->replaced.at("xl/pivotCache/pivotCacheDefinition1.xml"),
            "<pivotCacheDefinition held='1' refreshOnLoad=\"1\">x</pivotCacheDefinition>");
}

TEST(EditPartsTest, ARemovedRelationshipsPartTakesItsOverride) {
  // LibreOffice declares every relationships part with an Override.
  Package package;
  package.held["[content_types].xml"] =
      "<Types>\n"
      "  <Override PartName=\"/xl/calcChain.xml\" ContentType=\"c\"/>\n"
      "  <Override PartName=\"/xl/_rels/calcChain.xml.rels\" ContentType=\"r\"/>\n"
      "  <Override PartName=\"/xl/worksheets/_rels/sheet1.xml.rels\" ContentType=\"r\"/>\n"
      "  <Override PartName=\"/xl/_rels/workbook.xml.rels\" ContentType=\"r\"/>\n"
      "</Types>";
  // finish drops the Overrides of calcChain's relationships part, which was removed with it, and
  // of sheet1's, which emptied. RemoveContentTypeOverride drops calcChain's own.
  const auto edited = package.edit(remove_calc_chain());
  ASSERT_TRUE(edited.ok()) << edited.error().display();
  // The calculation chain's own relationships part and the emptied sheet
  // relationships lose their Overrides; the edited workbook relationships keep theirs.
  EXPECT_EQ(edited->replaced.at("[Content_Types].xml"),
            "<Types>\n  <Override PartName=\"/xl/_rels/workbook.xml.rels\" ContentType=\"r\"/>\n</Types>");
}

// The archive disagrees with the records in digest, in size, or in member name, and each gives a
// verification failure. A bad CRC gives the archive's I/O error instead.
TEST(EditPartsTest, PartsReadFromTheArchiveMustBeThoseTheStrictReadSaw) {
  const std::string definition = "xl/pivotCache/pivotCacheDefinition1.xml";
  const std::vector<Edit> edit = {{definition, Edit::SetRootAttribute{"refreshOnLoad", "1"}}};
  const std::string changed = "verification failed: source changed while its parts were edited: " + definition;

  Package other_digest;
  other_digest.members[7].digest = std::string(64, '0');
  Package other_size;
  other_size.members[7].size += 1;
  Package gone;
  // After the rename, archive_.find fails, and read_recorded reports that as a changed source.
  gone.zip.member(definition).rename("xl/pivotCache/elsewhere.xml");
  Package broken;
  // The size still matches, so the bad CRC only fails while the member is read.
  broken.zip.member(definition).set_crc32(1);
  const std::pair<Package*, std::string> cases[] = {
      {&other_digest, changed},
      {&other_size, changed},
      {&gone, changed},
      {&broken, "I/O error: Invalid checksum in " + definition},
  };
  for (const auto& [package, text] : cases) {
    const auto result = package->edit(edit);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error().display(), text);
  }
}

// Any RemoveRelationshipsTo makes finish scan every relationships part that is not removed, even
// for a target nothing names. The held sheet relationships are not valid UTF-8, so the scan fails.
TEST(EditPartsTest, RelationshipsPartsMustBeUtf8WhenScanned) {
  Package package;
  package.held["xl/worksheets/_rels/sheet1.xml.rels"] = "<Relationships>\xFF</Relationships>";
  const auto result = package.edit({{"xl/other.xml", Edit::RemoveRelationshipsTo{}}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "invalid package: package metadata part is not valid UTF-8");
}

// a.xml is skipped for its suffix, and the .RELS suffix matches with case ignored. b fails UTF-8,
// and c keeps a Relationship, so it is not emptied.
TEST(EmptiedRelationshipPartsTest, NotUtf8OrNoRelationshipLeft) {
  const std::map<std::string, std::string> replaced = {
      {"a.xml", "<x/>"},
      {"xl/_rels/a.xml.rels", "<Relationships></Relationships>"},
      {"xl/_rels/b.xml.RELS", "<Relationships>\xFF</Relationships>"},
      {"xl/_rels/c.xml.rels", "<Relationships><Relationship Id=\"r\"/></Relationships>"},
  };
  EXPECT_EQ(emptied_relationship_parts(replaced),
            (std::vector<std::string>{"xl/_rels/a.xml.rels", "xl/_rels/b.xml.RELS"}));
}

}  // namespace
}  // namespace korvane
