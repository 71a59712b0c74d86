/*
 * Tests check_workbook against a fixed package of eleven workbook relationships and their
 * content-type overrides. Helpers build workbook XML from sheet attribute strings and turn the
 * resulting Status into its display text, so each case compares a single string. The cases cover
 * accepted sheet lists, each refusal with its exact message, which rule reports first when several
 * fail, the workbook-specific XML budgets, and cancellation through the progress callback.
 */
#include <gtest/gtest.h>

#include "opc/workbook_identity.h"

namespace korvane::opc {
namespace {

constexpr std::string_view kRelPrefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kSheetMl = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// Relationships rId1..rId3 to three worksheets, rId4 to a chartsheet, rId5 to
// a dialog sheet, rId6 to the first worksheet again, rId7 external, rId8 a
// chartsheet under a foreign type namespace, rId9 a worksheet part without
// content type.
Package test_package() {
  Package package;
  package.workbook_part = "xl/workbook.xml";
  // Each add writes through operator[], so a later add with the same id would replace the earlier
  // entry. The type is the prefix followed by the kind.
  auto add = [&](std::string id, std::string kind, std::string target, bool external = false,
                 std::string prefix = std::string(kRelPrefix)) {
    package.workbook_relationships[id] = Relationship{id, prefix + kind, std::move(target), external};
  };
  add("rId1", "worksheet", "xl/worksheets/sheet1.xml");
  add("rId2", "worksheet", "xl/worksheets/sheet2.xml");
  add("rId3", "worksheet", "xl/worksheets/sheet3.xml");
  add("rId4", "chartsheet", "xl/chartsheets/sheet1.xml");
  add("rId5", "dialogsheet", "xl/dialogsheets/sheet1.xml");
  // rId6 repeats rId1's target, so two sheets can share a part through distinct relationships.
  add("rId6", "worksheet", "xl/worksheets/sheet1.xml");
  // The external flag alone makes check_sheet_target refuse this one, whatever its kind.
  add("rId7", "worksheet", "https://example.com/sheet.xml", true);
  // The foreign prefix makes sheet_kind return empty, although the kind word itself is valid.
  add("rId8", "chartsheet", "xl/chartsheets/sheet1.xml", false, "http://purl.oclc.org/ooxml/officeDocument/relationships/");
  // No override is added for this target, so no declared type can match the worksheet type.
  add("rId9", "worksheet", "xl/worksheets/untyped.bin");
  // rId10 has a non-sheet type. It serves both as a valid reference for other elements and as a
  // refused sheet type.
  add("rId10", "styles", "xl/styles.xml");
  // The target of rId11 is declared as a chartsheet, so the kind check passes but the content-type
  // match fails.
  add("rId11", "worksheet", "xl/worksheets/sheet4.xml");
  auto& overrides = package.content_types.overrides;
  for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}) {
    overrides[sheet] = std::string(kSheetMl) + "worksheet+xml";
  }
  overrides["xl/chartsheets/sheet1.xml"] = std::string(kSheetMl) + "chartsheet+xml";
  overrides["xl/dialogsheets/sheet1.xml"] = std::string(kSheetMl) + "dialogsheet+xml";
  overrides["xl/worksheets/sheet4.xml"] = std::string(kSheetMl) + "chartsheet+xml";
  overrides["xl/styles.xml"] = std::string(kSheetMl) + "styles+xml";
  return package;
}

// Declares the default main namespace and the r prefix, and leaves the root open for the helpers
// to complete.
constexpr const char* kOpen =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";

std::string sheet(std::string_view attributes) { return "<sheet " + std::string(attributes) + "/>"; }

// elsewhere goes between the root and sheets, so its elements come before every sheet in document
// order, which the first-failing-rule cases rely on.
std::string workbook(const std::string& sheets, const std::string& elsewhere = "") {
  return kOpen + elsewhere + "<sheets>" + sheets + "</sheets></workbook>";
}

// Builds a fresh package each call and returns "(ok)" or the error's display text.
std::string check(const std::string& bytes, const Limits& limits = {}) {
  FunctionProgress progress;
  const Status status = check_workbook(test_package(), bytes, limits, progress);
  return status.ok() ? "(ok)" : status.error().display();
}

TEST(WorkbookIdentityTest, AcceptsSoundSheetLists) {
  // "4294967295" is the largest value a uint32 sheetId can hold and is accepted. "+7" is accepted
  // as 7.
  const std::string cases[] = {
      workbook(sheet(R"(name="Data" sheetId="1" r:id="rId1")")),
      workbook(sheet(R"(name="A" sheetId="+7" r:id="rId1")") + sheet(R"(name="B" sheetId="4294967295" r:id="rId2")")),
      // Leading zeros; "+7" and "007" are both 7, so they cannot be together.
      workbook(sheet(R"(name="A" sheetId="007" r:id="rId1")")),
      // Different relationships to the same worksheet part.
      workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")") + sheet(R"(name="B" sheetId="2" r:id="rId6")")),
      workbook(sheet(R"(name="C" sheetId="1" r:id="rId4")") + sheet(R"(name="D" sheetId="2" r:id="rId5")")),
      // Other elements may name existing relationships, at any depth.
      workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")"),
               R"(<externalReferences><externalReference r:id="rId10"/></externalReferences>)"),
      // A prefixed main namespace is the same namespace.
      R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<x:sheets><x:sheet name="A" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>)",
  };
  // Streaming the input into the expectation shows which case failed.
  for (const std::string& bytes : cases) EXPECT_EQ(check(bytes), "(ok)") << bytes;
}

TEST(WorkbookIdentityTest, RefusesWhatIsNotASupportedWorkbook) {
  // One message serves a zero sheetId and any repeated id, name or relationship.
  const char* const kDuplicate = "invalid package: duplicate/invalid sheet ID, name, or relationship";
  // Comes from finish, when no sheet entry was accepted: an empty or absent sheet list, or sheet
  // elements outside the recognized position.
  const char* const kNoSheets = "invalid package: workbook has no supported sheets";
  // Given for an external relationship, a type under a foreign namespace, and a non-sheet type
  // such as styles.
  const char* const kSheetType = "unsupported input: sheet relationship type";
  // A sheet entry with a missing relationship reports no id, while a sheet outside sheets goes
  // through the generic reference check and shows it. "4294967296" is one past the uint32 range,
  // so it fails to parse, as do a leading space, a minus sign and an empty value. An id without
  // the r prefix counts as missing. The 300000-character id appears as its first 200 characters
  // and a fixed suffix.
  const std::pair<std::string, std::string> cases[] = {
      {R"(<workbook xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"/>)",
       "unsupported input: non-Transitional workbook XML root"},
      {"<workbook/>", "unsupported input: non-Transitional workbook XML root"},
      {R"(<book xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)",
       "unsupported input: non-Transitional workbook XML root"},
      {workbook(sheet(R"(name="A" sheetId="1")")), "invalid package: missing id attribute"},
      {workbook(sheet(R"(name="A" sheetId="1" id="rId1")")), "invalid package: missing id attribute"},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId99")")), "invalid package: sheet refers to missing relationship"},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId7")")), kSheetType},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId8")")), kSheetType},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId10")")), kSheetType},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId9")")), "invalid package: sheet relationship/content type mismatch"},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId11")")), "invalid package: sheet relationship/content type mismatch"},
      {workbook(sheet(R"(name="A" r:id="rId1")")), "invalid package: missing sheetId attribute"},
      {workbook(sheet(R"(name="A" sheetId=" 7" r:id="rId1")")), "invalid package: invalid sheetId"},
      {workbook(sheet(R"(name="A" sheetId="-7" r:id="rId1")")), "invalid package: invalid sheetId"},
      {workbook(sheet(R"(name="A" sheetId="" r:id="rId1")")), "invalid package: invalid sheetId"},
      {workbook(sheet(R"(name="A" sheetId="4294967296" r:id="rId1")")), "invalid package: invalid sheetId"},
      {workbook(sheet(R"(name="A" sheetId="0" r:id="rId1")")), kDuplicate},
      {workbook(sheet(R"(sheetId="1" r:id="rId1")")), "invalid package: missing name attribute"},
      {workbook(sheet(R"(name="A" sheetId="+7" r:id="rId1")") + sheet(R"(name="B" sheetId="007" r:id="rId2")")),
       kDuplicate},
      {workbook(sheet(R"(name="Data" sheetId="1" r:id="rId1")") + sheet(R"(name="DATA" sheetId="2" r:id="rId2")")),
       kDuplicate},
      // Ä and ä differ beyond ASCII.
      {workbook(sheet("name=\"\xC3\x84rger\" sheetId=\"1\" r:id=\"rId1\"") +
                sheet("name=\"\xC3\xA4RGER\" sheetId=\"2\" r:id=\"rId2\"")),
       kDuplicate},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")") + sheet(R"(name="B" sheetId="2" r:id="rId1")")),
       kDuplicate},
      {workbook(""), kNoSheets},
      {std::string(kOpen) + "<sheets/></workbook>", kNoSheets},
      {std::string(kOpen) + "</workbook>", kNoSheets},
      // Not sheet entries: directly under workbook, or under a foreign sheets.
      {std::string(kOpen) + sheet(R"(name="A" sheetId="1" r:id="rId1")") + "</workbook>", kNoSheets},
      {std::string(kOpen) + R"(<x:sheets xmlns:x="urn:x">)" + sheet(R"(name="A" sheetId="1" r:id="rId1")") +
           "</x:sheets></workbook>",
       kNoSheets},
      {std::string(kOpen) + "<sheets><group>" + sheet(R"(name="A" sheetId="1" r:id="rId1")") + "</group></sheets></workbook>",
       kNoSheets},
      // ...but they still must name an existing relationship.
      {std::string(kOpen) + sheet(R"(name="A" sheetId="1" r:id="rId99")") + "</workbook>",
       "invalid package: sheet refers to missing relationship rId99"},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")"), R"(<pivotCaches><pivotCache cacheId="1" r:id="rId42"/></pivotCaches>)"),
       "invalid package: pivotCache refers to missing relationship rId42"},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")"), R"(<extLst><ext><x:thing xmlns:x="urn:x" r:id=""/></ext></extLst>)"),
       "invalid package: thing refers to missing relationship "},
      // A long id shows only its start.
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")"),
                R"(<externalReferences><externalReference r:id=")" + std::string(300'000, 'x') + R"("/></externalReferences>)"),
       "invalid package: externalReference refers to missing relationship " + std::string(200, 'x') + "\xE2\x80\xA6"},
  };
  // Each case pairs an input with the exact display text expected.
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(check(bytes), expected) << bytes;
}

// Rules of one sheet run in a fixed order, and sheets in document order.
TEST(WorkbookIdentityTest, ReportsTheFirstFailingRule) {
  // Each case breaks several rules at once, and only the earliest in the fixed order is reported.
  // An error the XML reader raises on its own, such as an undeclared prefix, is reported in
  // document order along with the check's errors. An unfinished root is reported before finish
  // could complain about missing sheets.
  const std::pair<std::string, const char*> cases[] = {
      {workbook(sheet(R"(name="A" sheetId="x" r:id="rId99")")), "invalid package: sheet refers to missing relationship"},
      {workbook(sheet(R"(sheetId="x" r:id="rId7")")), "unsupported input: sheet relationship type"},
      {workbook(sheet(R"(sheetId="x" r:id="rId9")")), "invalid package: sheet relationship/content type mismatch"},
      {workbook(sheet(R"(r:id="rId1")")), "invalid package: missing sheetId attribute"},
      // The id rules come before the name: a duplicate id without a name.
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")") + sheet(R"(sheetId="1" r:id="rId2")")),
       "invalid package: duplicate/invalid sheet ID, name, or relationship"},
      {workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")") + sheet(R"(sheetId="2" r:id="rId1")")),
       "invalid package: missing name attribute"},
      // Document order: an element before the sheets fails first.
      {workbook(sheet(R"(name="A" sheetId="0" r:id="rId1")"), R"(<bookViews r:id="nope"/>)"),
       "invalid package: bookViews refers to missing relationship nope"},
      // The reader's own refusals interleave in document order...
      {workbook(sheet(R"(name="A" sheetId="0" r:id="rId1")") + "<x:y/>"),
       "invalid package: duplicate/invalid sheet ID, name, or relationship"},
      {workbook("<x:y/>" + sheet(R"(name="A" sheetId="0" r:id="rId1")")), "invalid package: undeclared XML namespace prefix"},
      // ...and its end-of-part checks come before "no supported sheets".
      {std::string(kOpen) + "<sheets>", "invalid package: missing or incomplete XML root"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(check(bytes), expected) << bytes;
}

TEST(WorkbookIdentityTest, ReadsUnderTheWorkbookBudget) {
  const std::string bytes = workbook(sheet(R"(name="A" sheetId="1" r:id="rId1")"));
  Limits limits;
  // Metadata limits set to 1 leave this read unaffected, because check_workbook reads under the
  // workbook budget.
  limits.metadata_part_bytes = 1;  // not the budget that applies
  limits.metadata_xml_events = 1;
  EXPECT_EQ(check(bytes, limits), "(ok)");
  // One byte below the input's length is already too small.
  limits.workbook_part_bytes = bytes.size() - 1;
  EXPECT_EQ(check(bytes, limits), "resource limit exceeded: workbook XML bytes");
  limits = {};
  // Three events are too few for a root, a sheet list and a sheet.
  limits.workbook_xml_events = 3;
  EXPECT_EQ(check(bytes, limits), "resource limit exceeded: workbook XML event count");
  limits = {};
  // A depth limit of 2 is too shallow for root, sheets and sheet.
  limits.xml_depth = 2;
  EXPECT_EQ(check(bytes, limits), "resource limit exceeded: workbook XML nesting depth");
}

TEST(WorkbookIdentityTest, StopsWhenProgressSaysSo) {
  // A callback returning false cancels the read.
  FunctionProgress stop([](const Progress&) { return false; });
  // workbook("") would otherwise fail with "no supported sheets", so the cancellation message
  // shows the read stopped before finish ran.
  const Status status = check_workbook(test_package(), workbook(""), Limits{}, stop);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().display(), "operation cancelled");
}

}  // namespace
}  // namespace korvane::opc
