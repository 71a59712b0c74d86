/*
 * Tests the pivot-cache-records reduction in two layers: first the text helpers it is built on
 * (tag lookup by local name, raw attribute values, the sheet a defined-name formula names, whether
 * a formula is a plain range of this workbook, and the records member lookup), then the planner
 * itself through the PivotBook fixture. PivotBook keeps each piece of a one-cache workbook as a
 * string field; a test changes a field and then calls plan(), which rebuilds the members and the
 * part map from the fields. A qualifying cache gives exactly seven edits and any disqualifying
 * change gives none, so most cases check only the edit count.
 */
#include "transforms/pivot_cache_records.h"

#include <gtest/gtest.h>

#include "testing/workbook_fixtures.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

using korvane::testing::member;
using namespace pivot_cache_records;

// Each case pairs a text and a local name with the exact tag text expected, or nullopt where no
// tag may be returned.
TEST(PivotFindElementTest, FindsStartTagsByNameWithOrWithoutPrefix) {
  struct Case {
    const char* text;
    const char* name;
    std::optional<std::string_view> tag;
  };
  // The "<sheet/><a" case shows that a matching tag found before the point where tokenizing fails
  // is still not returned; the whole text has to tokenize.
  const Case cases[] = {
      {"<a><sheet name=\"x\"/></a>", "sheet", "<sheet name=\"x\"/>"},
      {"<x:cacheSource type=\"worksheet\">", "cacheSource", "<x:cacheSource type=\"worksheet\">"},
      {"<sheets><sheet>", "sheet", "<sheet>"},                        // longer names never match
      {"</sheet><sheet\tname='b'>", "sheet", "<sheet\tname='b'>"},     // unprefixed end tags never match
      {"</x:sheet><x:sheet/>", "sheet", "<x:sheet/>"},                 // nor do prefixed ones
      {"<a b=\"<sheet>\"/>", "sheet", std::nullopt},                   // not inside a value
      {"<!-- <sheet> --><![CDATA[<sheet>]]>", "sheet", std::nullopt},  // nor in a comment or CDATA
      {"<sheet/><a", "sheet", std::nullopt},                           // a text that does not tokenize
      {"<sheet", "sheet", std::nullopt},                               // the text ends after the name
      {"<sheet\xC2\xA0name=\"a\">", "sheet", "<sheet\xC2\xA0name=\"a\">"},  // no-break space ends the name
  };
  // Streaming the text into the failure message tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(find_element(c.text, c.name), c.tag) << c.text;
}

// The text mixes double and single quotes, spaces around '=', a sheet with no name attribute and a
// prefixed element closed by an end tag.
TEST(PivotAttributeTest, RawValuesOfEveryElement) {
  const std::string text =
      "<sheets><sheet name=\"Data\" sheetId=\"1\"/><sheet name='R&amp;D'/><sheet/>"
      "<x:sheet name = \"Other\"></x:sheet></sheets>";
  // Values stay raw, so "R&amp;D" keeps its entity; the attribute-less <sheet/> adds nothing to
  // the set.
  EXPECT_EQ(attribute_values(text, "sheet", "name"), (std::set<std::string>{"Data", "Other", "R&amp;D"}));
  // Only the wanted values are kept; a text that does not tokenize gives none.
  const auto only_other = [](std::string_view value) { return value == "Other"; };
  // The filter is applied per value, so Data and R&amp;D are dropped before they reach the set.
  EXPECT_EQ(attribute_values(text, "sheet", "name", only_other), (std::set<std::string>{"Other"}));
  // Appending an unterminated tag makes the whole text fail to tokenize, so even the complete
  // elements before it give nothing.
  EXPECT_EQ(attribute_values(text + "<sheet name=\"Late\"", "sheet", "name"), (std::set<std::string>{}));
  // The attribute name must match whole, so "xname" is passed over and the value "2" of the later
  // "name" is returned.
  EXPECT_EQ(attribute("<a xname=\"1\" name=\"2\">", "name"), "2");
  // An unquoted value is not read as an attribute value.
  EXPECT_EQ(attribute("<a name=2>", "name"), std::nullopt);
}

TEST(PivotRangeTest, TheSheetAFormulaNamesIsReadAsForTheRange) {
  // Surrounding spaces are dropped and a doubled quote inside a quoted name becomes one; a
  // bracketed prefix or a formula with no '!' gives no sheet.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {" Data!$A$1 ", "Data"},
      {"'It''s'!$2:$9", "It's"},
      {"Sheet1!A1,Data!B2", std::nullopt},  // "Sheet1!A1,Data" is no plain sheet name
      {"[1]Data!$A$1", std::nullopt},
      {"$A$1", std::nullopt},
  };
  for (const auto& [formula, sheet] : cases) EXPECT_EQ(sheet_named_in(formula), sheet) << formula;
}

TEST(PivotRangeTest, OnlyPlainRangesOfThisWorkbookCount) {
  // The sheet names include a space and a quote so that quoted forms are exercised.
  const std::set<std::string> sheets = {"Data", "My Sheet", "It's"};
  // Sheet names compare case-sensitively, column letters may be lower case, and a range must be
  // complete: a lone column, a half area, a union, a function call, a three-dimensional reference,
  // a formula without a sheet, an unclosed quote and the empty formula are all rejected.
  const std::pair<const char*, bool> cases[] = {
      {"Data!$A$1:$B$4", true},
      {" Data!A1 ", true},
      {"'My Sheet'!$A:$C", true},
      {"'It''s'!$2:$9", true},
      {"Data!a1:xfd1048576", true},
      {"[1]Data!$A$1:$B$5", false},
      {"'[1]Data'!$A$1", false},
      {"Data!#REF!", false},
      {"#REF!", false},
      {"Other!$A$1", false},
      {"data!$A$1", false},
      {"Data!$A$1:$B", false},
      {"Data!$A", false},
      {"Data!A1,Data!B2", false},
      {"OFFSET(Data!$A$1,0,0,5,2)", false},
      {"Data:Data!A1", false},
      {"$A$1:$B$2", false},
      {"Prices", false},
      {"'My Sheet!A1", false},
      {"", false},
  };
  for (const auto& [formula, in_workbook] : cases) EXPECT_EQ(is_range_in(formula, sheets), in_workbook) << formula;
}

TEST(PivotRecordsMemberTest, MatchesNameIgnoringCaseAndNeedsTheCategory) {
  // Both members match the lookup name once ASCII case is ignored; only their categories tell them
  // apart.
  std::vector<Member> members = {member("xl/pivotCache/pivotCacheRecords1.xml"),
                                 member("XL/pivotCache/pivotCacheRecords1.xml")};
  members[0].category = "other";
  members[1].category = "pivot_cache_records";
  // The first member matches the name but lacks the records category, so the second one is
  // returned.
  EXPECT_EQ(records_member(members, "xl/pivotcache/pivotcacherecords1.xml"), &members[1]);
  // A name one character short matches neither member: the comparison covers the whole name, not a
  // prefix.
  EXPECT_EQ(records_member(members, "xl/pivotcache/pivotcacherecords1.xm"), nullptr);
}

// A workbook with one pivot cache; each test changes a piece of it.
struct PivotBook {
  // One sheet Data, a defined name Prices that is a plain range of it, and one pivot cache; the
  // named-source cases resolve through this text.
  std::string workbook =
      "<workbook xmlns:r=\"rel\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
      "<definedNames><definedName name=\"Prices\">Data!$A$1:$B$4</definedName></definedNames>"
      "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId3\"/></pivotCaches></workbook>";
  // With a sheet from this workbook and no r:id, this source qualifies as it stands.
  std::string source = "<worksheetSource ref=\"A1:D100\" sheet=\"Data\"/>";
  std::string cache_type = "worksheet";
  // The relationship id on the definition's root; it has to equal rels_id, the Id whose Target is
  // the records part.
  std::string root_id = "r:id=\"rId1\"";
  std::string rels_id = "rId1";
  // Category given to the records member; records_member only accepts "pivot_cache_records".
  std::string records_category = "pivot_cache_records";
  // Gives the name Table1 so that a source named after a table can resolve.
  std::string table = "<table id=\"1\" name=\"Table1\" displayName=\"Table1\" ref=\"A1:B4\"/>";

  SourceWorkbook source_workbook;
  PartMap parts;
  Limits limits;
  SheetScans sheets;
  styles::FormatSet invisible;

  // Members and parts are rebuilt on every call, so a field changed between calls takes effect on
  // the next plan.
  std::vector<Edit> plan() {
    source_workbook = korvane::testing::workbook_with(
        {member("xl/workbook.xml"), member("xl/pivotCache/pivotCacheDefinition1.xml"),
         member("xl/pivotCache/pivotCacheRecords1.xml"), member("xl/tables/table1.xml")});
    source_workbook.members[1].category = "pivot_cache_definition";
    source_workbook.members[2].category = records_category;
    // Part keys are lower-case paths while the members keep their mixed case; the definition
    // carries recordCount and the root id that the edits later remove.
    parts = {
        {"xl/workbook.xml", workbook},
        {"xl/tables/table1.xml", table},
        {"xl/pivotcache/pivotcachedefinition1.xml",
         "<?xml version=\"1.0\"?>\n<pivotCacheDefinition xmlns=\"main\" xmlns:r=\"rel\" " + root_id +
             " refreshedBy=\"me\" recordCount=\"99\"><cacheSource type=\"" + cache_type + "\">" + source +
             "</cacheSource></pivotCacheDefinition>"},
        {"xl/pivotcache/_rels/pivotcachedefinition1.xml.rels",
         "<Relationships><Relationship Id=\"" + rels_id +
             "\" Type=\"records\" Target=\"pivotCacheRecords1.xml\"/></Relationships>"},
    };
    const auto edits = PivotCacheRecords().plan({source_workbook, parts, limits, sheets, invisible});
    // A failed plan is recorded and then treated as no edits, so the caller's size check fails as
    // well.
    EXPECT_TRUE(edits.ok());
    return edits.ok() ? *edits : std::vector<Edit>{};
  }
};

TEST(PivotCacheRecordsTest, OneRebuildableCacheGivesSevenEditsInOrder) {
  const auto edits = PivotBook().plan();
  // The order is fixed: the records part, its content type override and the relationships to it
  // first, then four edits to the definition's root.
  ASSERT_EQ(edits.size(), 7u);
  const std::string records = "xl/pivotCache/pivotCacheRecords1.xml";
  const std::string definition = "xl/pivotCache/pivotCacheDefinition1.xml";
  // Edits name the member's own spelling of the path, not the lower-case part key.
  EXPECT_EQ(edits[0].part, records);
  EXPECT_TRUE(std::holds_alternative<Edit::RemovePart>(edits[0].action));
  EXPECT_TRUE(std::holds_alternative<Edit::RemoveContentTypeOverride>(edits[1].action));
  EXPECT_TRUE(std::holds_alternative<Edit::RemoveRelationshipsTo>(edits[2].action));
  EXPECT_EQ(edits[2].part, records);
  for (std::size_t i = 3; i < 7; ++i) EXPECT_EQ(edits[i].part, definition);
  // std::get throws if the action is of another kind, which fails the test.
  const auto set = [&](std::size_t i) { return std::get<Edit::SetRootAttribute>(edits[i].action); };
  const auto removed = [&](std::size_t i) { return std::get<Edit::RemoveRootAttribute>(edits[i].action).name; };
  EXPECT_EQ(set(3).name + "=" + set(3).value, "saveData=0");
  EXPECT_EQ(set(4).name + "=" + set(4).value, "refreshOnLoad=1");
  EXPECT_EQ(removed(5), "r:id");
  EXPECT_EQ(removed(6), "recordCount");
}

TEST(PivotCacheRecordsTest, WhichSourcesQualify) {
  struct Case {
    const char* label;
    // A pointer to a member lets each case replace exactly one string field of a fresh book.
    std::string PivotBook::*field;
    std::string value;
    bool qualifies;
  };
  // A source qualifies through a sheet of this workbook (case-sensitive) or a known table or
  // defined name, and the known sheet is required when a sheet is given; only the worksheet cache
  // type qualifies; the root's id must carry some prefix, sit outside a value, be non-empty and
  // equal the relationship Id.
  const Case cases[] = {
      {"sheet of another letter case", &PivotBook::source, "<worksheetSource ref=\"A1\" sheet=\"data\"/>", false},
      {"source in another workbook", &PivotBook::source, "<worksheetSource sheet=\"Data\" r:id=\"rId9\"/>", false},
      {"unknown sheet, known name", &PivotBook::source, "<worksheetSource sheet=\"Gone\" name=\"Prices\"/>", false},
      {"table name", &PivotBook::source, "<worksheetSource name=\"Table1\"/>", true},
      {"defined name", &PivotBook::source, "<worksheetSource name=\"Prices\"/>", true},
      {"unknown name", &PivotBook::source, "<worksheetSource name=\"Table2\"/>", false},
      {"no sheet and no name", &PivotBook::source, "<worksheetSource ref=\"A1:B2\"/>", false},
      {"prefixed source", &PivotBook::source, "<x:worksheetSource ref=\"A1\" sheet=\"Data\"/>", true},
      {"no source element", &PivotBook::source, "", false},
      {"external cache", &PivotBook::cache_type, "external", false},
      {"consolidation cache", &PivotBook::cache_type, "consolidation", false},
      {"scenario cache", &PivotBook::cache_type, "scenario", false},
      {"relationship id under another Id", &PivotBook::rels_id, "rId2", false},
      {"target of another category", &PivotBook::records_category, "other", false},
      {"root without a relationship id", &PivotBook::root_id, "id=\"rId1\"", false},
      {"other prefix for the id", &PivotBook::root_id, "rel:id=\"rId1\"", true},
      {"a value that looks like an id", &PivotBook::root_id, "a=\"b:id=c\" x:id=\"rId1\"", true},
      {"an empty id matches no Id", &PivotBook::root_id, "r:id=\"\"", false},
  };
  for (const Case& c : cases) {
    // A fresh book per case, so changes from earlier cases never carry over.
    PivotBook book;
    book.*c.field = c.value;
    EXPECT_EQ(book.plan().size(), c.qualifies ? 7u : 0u) << c.label;
  }
}

TEST(PivotCacheRecordsTest, ANamedSourceMustBeARangeOfThisWorkbook) {
  // Every definition of the name must be a plain range: the second, sheet-local Prices with a
  // bracketed prefix disqualifies the source although the first qualifies. The last case shows the
  // formula's R&D matching the sheet listed as R&amp;D, so both sides are compared with entities
  // resolved.
  const std::pair<const char*, bool> cases[] = {
      {"<definedName name=\"Prices\">Data!$A$1:$B$5</definedName>", true},
      {"<definedName name=\"Prices\">[1]Data!$A$1:$B$5</definedName>", false},
      {"<definedName name=\"Prices\">Data!#REF!</definedName>", false},
      {"<definedName name=\"Prices\"/>", false},
      {"<definedName name=\"Prices\">Data!$A$1</definedName>"
       "<definedName name=\"Prices\" localSheetId=\"0\">[2]Data!$A$1</definedName>",
       false},
      {"<definedName name=\"Prices\">'R&amp;D'!$A$1:$B$2</definedName>", true},
  };
  for (const auto& [names, qualifies] : cases) {
    PivotBook book;
    book.source = "<worksheetSource name=\"Prices\"/>";
    // The workbook text is replaced whole and holds no pivotCaches element, yet the first case
    // still gives seven edits.
    book.workbook = std::string("<workbook><sheets><sheet name=\"Data\"/><sheet name=\"R&amp;D\"/></sheets>") +
                    "<definedNames>" + names + "</definedNames></workbook>";
    EXPECT_EQ(book.plan().size(), qualifies ? 7u : 0u) << names;
  }
}

TEST(PivotCacheRecordsTest, TableNamesAndBadPartsOnlyNarrowTheNames) {
  PivotBook book;
  book.source = "<worksheetSource name=\"Table1\"/>";
  // A workbook part that is not UTF-8 drops its sheets and defined names without failing the plan.
  book.workbook = "\xFF not UTF-8";
  EXPECT_EQ(book.plan().size(), 7u) << "table names still count";
  // With the table part bad too, no name remains for Table1, so nothing qualifies.
  book.table = "<table displayName=\"Table1\"/>\xFF";
  EXPECT_TRUE(book.plan().empty());
}

TEST(PivotCacheRecordsTest, TwoDefinitionsSharingOneRecordsPartEachGetSevenEdits) {
  PivotBook book;
  // The first plan() fills source_workbook and parts; they are then extended and the planner is
  // called directly, because calling plan() again would rebuild them.
  book.plan();
  book.source_workbook.members.push_back(member("xl/pivotCache/pivotCacheDefinition2.xml"));
  book.source_workbook.members.back().category = "pivot_cache_definition";
  // The second definition and its relationships are copies, so both point at the same records
  // part.
  book.parts["xl/pivotcache/pivotcachedefinition2.xml"] = book.parts["xl/pivotcache/pivotcachedefinition1.xml"];
  book.parts["xl/pivotcache/_rels/pivotcachedefinition2.xml.rels"] =
      book.parts["xl/pivotcache/_rels/pivotcachedefinition1.xml.rels"];
  const auto edits = PivotCacheRecords().plan(
      {book.source_workbook, book.parts, book.limits, book.sheets, book.invisible});
  ASSERT_TRUE(edits.ok());
  // The three records-part edits are repeated for each definition rather than merged, giving two
  // groups of seven.
  ASSERT_EQ(edits->size(), 14u);
  EXPECT_EQ((*edits)[7].part, "xl/pivotCache/pivotCacheRecords1.xml");
  EXPECT_EQ((*edits)[13].part, "xl/pivotCache/pivotCacheDefinition2.xml");
}

}  // namespace
}  // namespace korvane::transforms
