/*
 * Tests package() on archives built in memory: a Fixture holds a small sound workbook package that
 * each case changes before reading. Accepting cases check the returned model, and refusing cases
 * compare the exact displayed error, so they pin down both the message and which check fires
 * first. Each case starts from a fresh Fixture, so changes never leak between cases. The last
 * tests fix the order of reporting: key order within a walk and step order across the whole of
 * package().
 */
#include "opc/package.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/text.h"

namespace korvane::opc {
namespace {

// Opening of a content-types document in its required namespace; types() wraps entries with it and
// the closing tag.
constexpr const char* kTypesOpen =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)";
// This Default gives every ".rels" member the relationships type, which each relationships part
// must have or reading fails.
constexpr const char* kRelsDefault =
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)";
// Types any ".xml" member without an Override, such as members that cases add like "y.xml".
constexpr const char* kXmlDefault = R"(<Default Extension="xml" ContentType="application/xml"/>)";
// Gives the main part the first of the four accepted workbook types; leaving it out makes the main
// part plain XML and refused.
constexpr const char* kWorkbookOverride =
    R"(<Override PartName="/xl/workbook.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
constexpr const char* kSheetOverride =
    R"(<Override PartName="/xl/worksheets/sheet1.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";

constexpr const char* kRelsOpen =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
constexpr const char* kRelsClose = "</Relationships>";
// Root relationship whose target is relative to the package root.
constexpr const char* kOfficeDocument =
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)";
// Target relative to the "xl/" folder of the workbook, read back resolved as
// "xl/worksheets/sheet1.xml".
constexpr const char* kSheetRelationship =
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";

std::string types(const std::string& entries) { return kTypesOpen + entries + "</Types>"; }
std::string rels(const std::string& entries) { return kRelsOpen + entries + kRelsClose; }

// Worksheet-typed relationship; `extra` is put inside the element, so it must start with a space,
// as in a TargetMode attribute.
std::string relationship(const std::string& id, const std::string& target, const std::string& extra = "") {
  return R"(<Relationship Id=")" + id +
         R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target=")" +
         target + "\"" + extra + "/>";
}

// A minimal sound package: content types, root and workbook relationships,
// a workbook and one worksheet.
struct Fixture {
  // Every member's lower-cased key mapped to its stored name, as package() expects.
  NameMap names;
  // Bytes of retained parts only, by lower-cased key.
  PartMap parts;

  // Five members: content types, root relationships, workbook, workbook relationships and one
  // worksheet.
  Fixture() {
    add("[Content_Types].xml", types(std::string(kRelsDefault) + kXmlDefault + kWorkbookOverride + kSheetOverride));
    add("_rels/.rels", rels(kOfficeDocument));
    add("xl/workbook.xml", "<workbook/>");
    add("xl/_rels/workbook.xml.rels", rels(kSheetRelationship));
    add("xl/worksheets/sheet1.xml", "<worksheet/>");
  }

  // Adds a member; content-types and relationships parts are retained.
  void add(const std::string& stored, std::string bytes = {}) {
    // Lower-casing here gives the keys package() is documented to receive, while the stored
    // spelling stays in the value.
    const std::string key = text::ascii_lowercase(stored);
    names[key] = stored;
    // Only the content-types part and ".rels" members are kept in parts; other members exist in
    // names only, with no bytes.
    if (key == "[content_types].xml" || key.ends_with(".rels")) parts[key] = std::move(bytes);
  }
  // Erasing a key that is absent from either map does nothing, so removing a member that was never
  // retained is harmless.
  void remove(const std::string& key) {
    names.erase(key);
    parts.erase(key);
  }
  // Replaces the whole declaration list, so a caller must restate every Default and Override the
  // rest of the fixture needs; set_types_extra keeps the sound list and appends.
  void set_types(const std::string& entries) { parts["[content_types].xml"] = types(entries); }
  void set_types_extra(const std::string& entries) {
    set_types(std::string(kRelsDefault) + kXmlDefault + kWorkbookOverride + kSheetOverride + entries);
  }

  // Default Limits, with a fresh progress object per read.
  Result<Package> read(const Limits& limits = {}) const {
    FunctionProgress progress;
    return package(names, parts, limits, progress);
  }
};

// The external hyperlink in a worksheet's relationships is counted over the whole package, giving
// 1 although the workbook relationships hold none.
TEST(PackageTest, ReadsASoundPackage) {
  Fixture fixture;
  fixture.add("xl/worksheets/_rels/sheet1.xml.rels",
              rels(R"(<Relationship Id="h" Type="http://x/hyperlink" Target="https://example.com/a#b" TargetMode="External"/>)"));
  Result<Package> package = fixture.read();
  ASSERT_TRUE(package.ok()) << package.error();
  EXPECT_EQ(package->workbook_part, "xl/workbook.xml");
  EXPECT_EQ(package->external_relationships, 1u);
  ASSERT_EQ(package->workbook_relationships.size(), 1u);
  const Relationship& sheet = package->workbook_relationships.at("rId1");
  EXPECT_EQ(sheet.target, "xl/worksheets/sheet1.xml");
  EXPECT_FALSE(sheet.external);
  // The lookup is given a mixed-case name and still finds the Override declared as
  // "/xl/workbook.xml".
  EXPECT_EQ(package->content_types.get("XL/Workbook.XML"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
}

// Each accepted main type is declared by an Override put in place of the fixture's own.
TEST(PackageTest, AcceptsEveryWorkbookContentType) {
  for (const char* type : {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                           "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
                           "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
                           "application/vnd.ms-excel.template.macroEnabled.main+xml"}) {
    Fixture fixture;
    fixture.set_types(std::string(kRelsDefault) + kXmlDefault + kSheetOverride +
                      R"(<Override PartName="/xl/workbook.xml" ContentType=")" + type + "\"/>");
    Result<Package> package = fixture.read();
    EXPECT_TRUE(package.ok()) << type << ": " << package.error();
  }
}

// Each change is applied to a fresh fixture and the read must succeed.
TEST(PackageTest, AcceptsWhatTheRulesAllow) {
  const std::pair<const char*, std::function<void(Fixture&)>> cases[] = {
      {"undeclared member with a square bracket", [](Fixture& f) { f.add("[trash]/0000.dat"); }},
      {"directory entries need no type", [](Fixture& f) { f.add("xl/media/"); }},
      {"override in any letter case finds a member",
       [](Fixture& f) {
         // Stored name and Override differ in case but both become the key "xl/media/image1.emf".
         f.add("xl/Media/Image1.EMF");
         f.set_types_extra(R"(<Override PartName="/XL/media/image1.emf" ContentType="image/x-emf"/>)");
       }},
      {"empty Extension is allowed",
       [](Fixture& f) {
         // The name ends in a dot, so its extension is empty and matches the empty Default.
         f.add("xl/noext.");
         f.set_types_extra(R"(<Default Extension="" ContentType="a/b"/>)");
       }},
      {"entry with prefixed attributes in the right namespace",
       [](Fixture& f) {
         // The element is matched by its namespace, not its prefix, so "c:Override" counts as an
         // Override.
         f.set_types(std::string(kRelsDefault) + kXmlDefault + kSheetOverride +
                     R"(<c:Override xmlns:c="http://schemas.openxmlformats.org/package/2006/content-types" PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)");
       }},
      {"VBA project is not refused as macro", [](Fixture& f) {
         // A VBA project typed by a Default is accepted, unlike the add-in and macro-sheet types
         // refused elsewhere.
         f.add("xl/vbaProject.bin");
         f.set_types_extra(R"(<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>)");
       }},
  };
  for (const auto& [what, change] : cases) {
    Fixture fixture;
    change(fixture);
    Result<Package> package = fixture.read();
    EXPECT_TRUE(package.ok()) << what << ": " << package.error();
  }
}

struct RefusalCase {
  const char* what;
  std::function<void(Fixture&)> change;
  const char* message;
};

// The first case that reads successfully stops the loop through ASSERT_FALSE, so the later cases
// in the list do not run.
void expect_refusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    Fixture fixture;
    c.change(fixture);
    Result<Package> package = fixture.read();
    ASSERT_FALSE(package.ok()) << c.what;
    EXPECT_EQ(package.error().display(), c.message) << c.what;
  }
}

TEST(PackageTest, RefusesBadContentTypes) {
  const std::string kMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  // Several cases pin the order of checks inside one entry: ContentType is read before the element
  // name, so "<Other/>" reports a missing ContentType, while "<Other ContentType=...>" reports an
  // unknown declaration. Default "XML" clashes with the fixture's "xml" Default, and
  // "/XL/Workbook.xml" clashes with its workbook Override, so duplicates are found without regard
  // to case.
  expect_refusals({
      {"no content types", [](Fixture& f) { f.remove("[content_types].xml"); },
       "invalid package: missing [Content_Types].xml"},
      {"root in another namespace",
       [](Fixture& f) { f.parts["[content_types].xml"] = R"(<Types xmlns="urn:x"/>)"; },
       "invalid package: content-type namespace"},
      {"entry in another namespace", [](Fixture& f) { f.set_types_extra(R"(<x:Default xmlns:x="urn:x"/>)"); },
       "invalid package: content-type namespace"},
      {"root not Types",
       [](Fixture& f) {
         // Right namespace but wrong root name.
         f.parts["[content_types].xml"] = R"(<Typez xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
       },
       "invalid package: content-type root"},
      {"nested entry",
       [](Fixture& f) { f.set_types_extra(R"(<Default Extension="a" ContentType="a/b"><Default/></Default>)"); },
       "invalid package: nested content-type entry"},
      {"no ContentType", [](Fixture& f) { f.set_types_extra(R"(<Default Extension="a"/>)"); },
       "invalid package: missing ContentType attribute"},
      {"ContentType checked before the element name", [](Fixture& f) { f.set_types_extra("<Other/>"); },
       "invalid package: missing ContentType attribute"},
      {"prefixed ContentType is not found",
       [](Fixture& f) { f.set_types_extra(R"(<Default xmlns:p="urn:p" Extension="a" p:ContentType="a/b"/>)"); },
       "invalid package: missing ContentType attribute"},
      {"ContentType without slash", [](Fixture& f) { f.set_types_extra(R"(<Default Extension="a" ContentType="ab"/>)"); },
       "invalid package: invalid content type"},
      {"empty ContentType", [](Fixture& f) { f.set_types_extra(R"(<Default Extension="a" ContentType=""/>)"); },
       "invalid package: invalid content type"},
      {"signature type",
       [](Fixture& f) {
         // Refused by the declared type alone, though no member uses it.
         f.set_types_extra(
             R"(<Default Extension="sigs" ContentType="application/vnd.openxmlformats-package.digital-signature-origin"/>)");
       },
       "unsupported input: signed or macro-bearing package"},
      {"add-in type, checked before the name",
       [](Fixture& f) { f.set_types_extra(R"(<Whatever ContentType="application/vnd.ms-excel.AddIn.main+xml"/>)"); },
       "unsupported input: signed or macro-bearing package"},
      {"macro sheet type",
       [](Fixture& f) {
         // An Override naming the absent part "xl/m.xml" still gives the macro error, not the
         // absent-part error.
         f.set_types_extra(
             R"(<Override PartName="/xl/m.xml" ContentType="application/vnd.ms-excel.macrosheet+xml"/>)");
       },
       "unsupported input: signed or macro-bearing package"},
      {"no Extension", [](Fixture& f) { f.set_types_extra(R"(<Default ContentType="a/b"/>)"); },
       "invalid package: missing Extension attribute"},
      {"Extension with a dot", [](Fixture& f) { f.set_types_extra(R"(<Default Extension=".png" ContentType="a/b"/>)"); },
       "invalid package: invalid default extension"},
      {"Extension with non-ASCII letter",
       [](Fixture& f) { f.set_types_extra("<Default Extension=\"\xC3\xA9\" ContentType=\"a/b\"/>"); },
       "invalid package: invalid default extension"},
      {"no PartName", [](Fixture& f) { f.set_types_extra(R"(<Override ContentType="a/b"/>)"); },
       "invalid package: missing PartName attribute"},
      {"relative PartName",
       [](Fixture& f) { f.set_types_extra(R"(<Override PartName="xl/workbook.xml" ContentType="a/b"/>)"); },
       "invalid package: override must use absolute part name"},
      {"empty PartName", [](Fixture& f) { f.set_types_extra(R"(<Override PartName="" ContentType="a/b"/>)"); },
       "invalid package: override must use absolute part name"},
      {"PartName breaking the name rules",
       [](Fixture& f) { f.set_types_extra(R"(<Override PartName="/xl/a b.xml" ContentType="a/b"/>)"); },
       "unsupported input: non-canonical/unsupported part name \"xl/a b.xml\""},
      {"PartName with double slash",
       [](Fixture& f) { f.set_types_extra(R"(<Override PartName="//xl/a.xml" ContentType="a/b"/>)"); },
       "unsupported input: non-canonical/unsupported part name \"/xl/a.xml\""},
      {"unknown declaration", [](Fixture& f) { f.set_types_extra(R"(<Other ContentType="a/b"/>)"); },
       "invalid package: unknown content-type declaration"},
      {"Defaults differing in case",
       [](Fixture& f) { f.set_types_extra(R"(<Default Extension="XML" ContentType="a/b"/>)"); },
       "invalid package: duplicate content-type declaration"},
      {"two Overrides of one part",
       [](Fixture& f) { f.set_types_extra(R"(<Override PartName="/XL/Workbook.xml" ContentType="a/b"/>)"); },
       "invalid package: duplicate content-type declaration"},
      {"override of an absent part, lower-cased",
       [](Fixture& f) { f.set_types_extra(R"(<Override PartName="/xl/Missing.xml" ContentType="a/b"/>)"); },
       "invalid package: content type refers to absent part xl/missing.xml"},
      {"signature member", [](Fixture& f) { f.add("_xmlsignatures/sig1.xml"); },
       "unsupported input: digitally signed package"},
      {"undeclared member, stored name kept", [](Fixture& f) { f.add("xl/media/Image1.EMF"); },
       "invalid package: no content type for xl/media/Image1.EMF"},
      {"no Default for a name without dot", [](Fixture& f) { f.add("xl/data"); },
       "invalid package: no content type for xl/data"},
  });
}

TEST(PackageTest, RefusesBadPackageRelationships) {
  // Strict namespace only: no Transitional officeDocument is found, so the count is zero.
  const std::string kStrictOfficeDocument =
      R"(<Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target="xl/workbook.xml"/>)";
  // Right type, but TargetMode External makes the single match external.
  const std::string kExternalOfficeDocument =
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml" TargetMode="External"/>)";
  // A second Id to the same target makes two matches.
  const std::string kSecondOfficeDocument =
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)";
  const char* const kExpectedOne = "unsupported input: expected one internal Transitional workbook relationship";
  expect_refusals({
      {"relationships part typed as XML",
       [](Fixture& f) {
         // The rels Default now names plain XML, so the first relationships part in key order,
         // "_rels/.rels", fails the exact type check.
         f.set_types(std::string(kXmlDefault) + kWorkbookOverride + kSheetOverride +
                     R"(<Default Extension="rels" ContentType="application/xml"/>)");
       },
       "invalid package: relationship content type mismatch"},
      {"relationships part overridden with another type",
       [](Fixture& f) {
         // The stored name ends in ".RELS" but its key ends in ".rels", so it is still read as a
         // relationships part.
         f.remove("xl/_rels/workbook.xml.rels");
         f.add("xl/_rels/workbook.xml.RELS", rels(kSheetRelationship));
         // This Override is preferred over the rels Default for this part, which yields the
         // mismatch.
         f.set_types_extra(R"(<Override PartName="/xl/_rels/workbook.xml.RELS" ContentType="application/xml"/>)");
       },
       "invalid package: relationship content type mismatch"},
      {"two relationships parts for one source",
       [](Fixture& f) {
         // Only a name with a leading "/" (which the archive rules refuse
         // earlier) gives a second name for the same source.
         f.add("y.xml");
         // Both parts resolve to source "y.xml"; "/" sorts before "_", so the leading-slash name
         // is read first and this one is the duplicate.
         f.add("_rels/y.xml.rels", rels(""));
         f.add("/_rels/y.xml.rels", rels(""));
       },
       "invalid package: multiple relationship parts for one source"},
      {"no root relationships", [](Fixture& f) { f.remove("_rels/.rels"); },
       "invalid package: missing root relationships"},
      {"no relationships parts at all",
       [](Fixture& f) {
         // With no relationships part at all the source map is empty, and the error is the same as
         // with only the root part missing.
         f.remove("_rels/.rels");
         f.remove("xl/_rels/workbook.xml.rels");
       },
       "invalid package: missing root relationships"},
      {"no officeDocument", [](Fixture& f) { f.parts["_rels/.rels"] = rels(""); }, kExpectedOne},
      {"two officeDocuments",
       [=](Fixture& f) { f.parts["_rels/.rels"] = rels(kOfficeDocument + kSecondOfficeDocument); }, kExpectedOne},
      {"external officeDocument", [=](Fixture& f) { f.parts["_rels/.rels"] = rels(kExternalOfficeDocument); },
       kExpectedOne},
      {"Strict officeDocument only", [=](Fixture& f) { f.parts["_rels/.rels"] = rels(kStrictOfficeDocument); },
       kExpectedOne},
      {"main part of another type",
       [](Fixture& f) {
         // Without its Override the workbook falls to the xml Default, which is not a workbook
         // type.
         f.set_types(std::string(kRelsDefault) + kXmlDefault + kSheetOverride);
       },
       "unsupported input: not a workbook, macro-enabled workbook or template content type"},
      {"workbook without relationships", [](Fixture& f) { f.remove("xl/_rels/workbook.xml.rels"); },
       "invalid package: missing workbook relationships"},
  });
}

TEST(PackageTest, RefusesBadRelationships) {
  // These faults are found while each relationships part is parsed, before the main part is
  // chosen.
  expect_refusals({
      {"relationships part outside _rels",
       [](Fixture& f) { f.add("xl/workbook.xml.rels", rels("")); },
       "invalid package: relationship part outside _rels directory"},
      {"relationships part of nothing",
       [](Fixture& f) { f.add("xl/_rels/.rels", rels("")); },
       "invalid package: invalid relationship part name"},
      {"relationships part of an absent part",
       [](Fixture& f) { f.add("xl/_rels/gone.xml.rels", rels("")); },
       "invalid package: relationship source is absent"},
      {"root in another namespace",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = R"(<Relationships xmlns="urn:x"/>)"; },
       "invalid package: relationship namespace"},
      {"child in another namespace",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(R"(<x:Relationship xmlns:x="urn:x"/>)"); },
       "invalid package: relationship namespace"},
      {"root not Relationships",
       [](Fixture& f) {
         // Right namespace but the root is named Relationship instead of Relationships.
         f.parts["xl/_rels/workbook.xml.rels"] =
             R"(<Relationship xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
       },
       "invalid package: relationship root"},
      {"other element", [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels("<Other/>"); },
       "invalid package: invalid relationship element"},
      {"Relationship with a child",
       [](Fixture& f) {
         // A child element makes an otherwise valid Relationship invalid.
         f.parts["xl/_rels/workbook.xml.rels"] =
             rels(R"(<Relationship Id="a" Type="t" Target="worksheets/sheet1.xml"><Relationship/></Relationship>)");
       },
       "invalid package: invalid relationship element"},
      {"no Type", [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels("<Relationship/>"); },
       "invalid package: missing Type attribute"},
      {"signature relationship",
       [](Fixture& f) {
         // The root part also holds a valid officeDocument, so the refusal comes from the
         // signature relationship while parsing.
         f.parts["_rels/.rels"] = rels(
             kOfficeDocument +
             std::string(R"(<Relationship Id="s" Type="http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin" Target="x"/>)"));
       },
       "unsupported input: signature or macro relationship"},
      {"TargetMode in lower case",
       [](Fixture& f) {
         // TargetMode is matched case-sensitively, so "external" is refused where "External" is
         // accepted.
         f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "https://x", R"( TargetMode="external")"));
       },
       "invalid package: relationship TargetMode"},
      {"TargetMode checked before Target",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(R"(<Relationship Type="t" TargetMode="x"/>)"); },
       "invalid package: relationship TargetMode"},
      {"no Target", [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(R"(<Relationship Type="t"/>)"); },
       "invalid package: missing Target attribute"},
      {"fragment in an internal target",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "sheet1.xml#A1")); },
       "unsupported input: internal relationship URI outside supported subset"},
      {"escape above the root",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "../../a.xml")); },
       "invalid package: relationship escapes package root"},
      {"target absent",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "worksheets/Gone.xml")); },
       "invalid package: invalid/missing relationship target xl/worksheets/gone.xml"},
      {"target is a relationships part",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "_rels/workbook.xml.rels")); },
       "invalid package: invalid/missing relationship target xl/_rels/workbook.xml.rels"},
      {"target is a directory",
       [](Fixture& f) {
         // The directory entry exists, yet the resolved target "xl/media" is not a part that can
         // be targeted.
         f.add("xl/media/");
         f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "media"));
       },
       "invalid package: invalid/missing relationship target xl/media"},
      {"target is the content-types part",
       [](Fixture& f) { f.parts["_rels/.rels"] = rels(kOfficeDocument + relationship("b", "[Content_Types].xml")); },
       "invalid package: invalid/missing relationship target [content_types].xml"},
      {"no Id",
       [](Fixture& f) {
         // The target is valid, so the only fault left is the missing Id.
         f.parts["xl/_rels/workbook.xml.rels"] = rels(R"(<Relationship Type="t" Target="worksheets/sheet1.xml"/>)");
       },
       "invalid package: missing Id attribute"},
      {"Id checked after the target",
       [](Fixture& f) { f.parts["xl/_rels/workbook.xml.rels"] = rels(R"(<Relationship Type="t" Target="gone.xml"/>)"); },
       "invalid package: invalid/missing relationship target xl/gone.xml"},
      {"duplicate Id",
       [](Fixture& f) {
         // Identical relationships except for nothing: the second "a" repeats the Id.
         f.parts["xl/_rels/workbook.xml.rels"] =
             rels(relationship("a", "worksheets/sheet1.xml") + relationship("a", "worksheets/sheet1.xml"));
       },
       "invalid package: duplicate relationship ID"},
  });
}

// One bound covers every relationships part: with the root's and the
// workbook's relationship, 49,998 more make exactly 50,000.
TEST(PackageTest, CountsRelationshipsOverTheWholePackage) {
  // 49,998 reaches the limit exactly and is accepted; 49,999 is one over and refused.
  for (const int more : {49'998, 49'999}) {
    Fixture fixture;
    std::string many;
    // Each target resolves against "xl/worksheets/", so "sheet1.xml" is the sheet itself, and the
    // Ids r0, r1, ... never repeat.
    for (int i = 0; i < more; ++i) many += relationship("r" + std::to_string(i), "sheet1.xml");
    // A new relationships part whose source, the worksheet, exists.
    fixture.add("xl/worksheets/_rels/sheet1.xml.rels", rels(many));
    Result<Package> package = fixture.read();
    if (more == 49'998) {
      EXPECT_TRUE(package.ok()) << package.error();
    } else {
      ASSERT_FALSE(package.ok());
      EXPECT_EQ(package.error().display(), "resource limit exceeded: relationship count");
    }
  }
}

TEST(PackageTest, ExternalTargetsAreKeptAsWritten) {
  Fixture fixture;
  // External targets are neither resolved nor checked: a fragment, a percent escape and a colon
  // all survive, although a fragment in an internal target is refused.
  fixture.parts["xl/_rels/workbook.xml.rels"] =
      rels(kSheetRelationship + relationship("x1", "sheet1.xml#A1", R"( TargetMode="External")") +
           relationship("x2", "%20x.xml", R"( TargetMode="External")") +
           relationship("x3", "a:b.xml", R"( TargetMode="External")"));
  Result<Package> package = fixture.read();
  ASSERT_TRUE(package.ok()) << package.error();
  // Three external relationships; the internal sheet relationship is not counted.
  EXPECT_EQ(package->external_relationships, 3u);
  EXPECT_EQ(package->workbook_relationships.at("x1").target, "sheet1.xml#A1");
  EXPECT_TRUE(package->workbook_relationships.at("x2").external);
  EXPECT_EQ(package->workbook_relationships.at("x3").target, "a:b.xml");
}

// Walks run in byte order of the lower-cased keys, so the first offender in
// that order is the one reported, and whole steps run in their own order.
TEST(PackageTest, ReportsTheFirstFaultInKeyAndStepOrder) {
  const std::vector<RefusalCase> cases = {
      {"absent overrides in key order",
       [](Fixture& f) {
         // "/B.xml" is listed second but its key "b.xml" sorts before "zz.xml", so it is reported.
         f.set_types_extra(R"(<Override PartName="/zz.xml" ContentType="a/b"/>)"
                           R"(<Override PartName="/B.xml" ContentType="a/b"/>)");
       },
       "invalid package: content type refers to absent part b.xml"},
      {"absent override before undeclared member",
       [](Fixture& f) {
         // Overrides are checked before members, so the absent "zz.xml" wins over the undeclared
         // "a.emf".
         f.add("a.emf");
         f.set_types_extra(R"(<Override PartName="/zz.xml" ContentType="a/b"/>)");
       },
       "invalid package: content type refers to absent part zz.xml"},
      {"undeclared members in key order, stored name shown",
       [](Fixture& f) {
         f.add("b.emf");
         // Key "a.wmf" sorts before "b.emf"; the message shows the stored "A.wmf".
         f.add("A.wmf");
       },
       "invalid package: no content type for A.wmf"},
      {"undeclared member sorting before the signature folder",
       [](Fixture& f) {
         // "0" sorts before "_", so the undeclared member is met before the signature folder.
         f.add("0.emf");
         f.add("_xmlsignatures/x.xml");
       },
       "invalid package: no content type for 0.emf"},
      {"signature folder sorting before an undeclared member",
       [](Fixture& f) {
         // "_" sorts before "a", so the signature folder is met first.
         f.add("a.emf");
         f.add("_xmlsignatures/x.xml");
       },
       "unsupported input: digitally signed package"},
      {"undeclared member before any relationships part is read",
       [](Fixture& f) {
         f.add("zz.emf");
         // Relationships parts are read only after every member is checked, so this unparsable
         // root part is never reached.
         f.parts["_rels/.rels"] = "not xml";
       },
       "invalid package: no content type for zz.emf"},
      {"relationships parts in key order",
       [](Fixture& f) {
         // "_rels/.rels" sorts before "xl/_rels/...", so the root's bad target is reported rather
         // than the workbook part's.
         f.parts["_rels/.rels"] = rels(kOfficeDocument + relationship("b", "gone.xml"));
         f.parts["xl/_rels/workbook.xml.rels"] = rels(relationship("a", "../x.xml#1"));
       },
       "invalid package: invalid/missing relationship target gone.xml"},
      {"a bad relationships part before the missing workbook relationships",
       [](Fixture& f) {
         f.remove("xl/_rels/workbook.xml.rels");
         // This part fails while parts are read, which comes before the check that the workbook
         // has its own relationships.
         f.add("xl/worksheets/_rels/sheet1.xml.rels", rels("<bad/>"));
       },
       "invalid package: invalid relationship element"},
  };
  expect_refusals(cases);
}

}  // namespace
}  // namespace korvane::opc
