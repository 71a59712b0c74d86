/*
 * Tests the shapes reduction from two sides: the anchor judge on one anchor's tags, and
 * Shapes::plan on small packages built in memory. AnchorText builds a removable anchor, and each
 * case swaps one piece of it to show what keeps an anchor. Package keeps a SourceWorkbook and a
 * PartMap in step and hands them to plan as a PlanContext. Between runs, a test can change the
 * limits, the parts or the memory budget. The tests cover which drawings are read, anchor cuts,
 * whole-part removals, relationship targets, malformed input and the memory budget.
 */
#include "transforms/shapes.h"

#include <gtest/gtest.h>

#include "support/text.h"
#include "testing/workbook_fixtures.h"
#include "transforms/reductions.h"

namespace korvane::transforms {
namespace {

using korvane::testing::member;

// One anchor holding a shape; each piece can be swapped for a variant.
struct AnchorText {
  // Empty macro and textlink values do not keep the shape; only non-empty ones do.
  std::string sp_attributes = "macro=\"\" textlink=\"\"";
  std::string fill = "<a:noFill/>";
  // An outline with a noFill between its start and end tags is invisible; without one it keeps the
  // anchor.
  std::string line = "<a:ln w=\"9525\"><a:noFill/></a:ln>";
  // Index 0, even padded with spaces, refers to no style, because the judge trims before
  // comparing.
  std::string style = "<xdr:style><a:lnRef idx=\"0\"/><a:fillRef idx=\" 0 \"/></xdr:style>";
  // A run of only white space and an empty a:t both show nothing.
  std::string body = "<xdr:txBody><a:p><a:r><a:t> \n</a:t></a:r><a:t/></a:p></xdr:txBody>";

  std::string text() const {
    // Holds exactly one sp element, since the judge requires a single shape.
    return "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>1</xdr:col></xdr:from><xdr:to/>"
           "<xdr:sp " + sp_attributes + "><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Box 1\"/></xdr:nvSpPr>"
           "<xdr:spPr><a:prstGeom prst=\"rect\"/>" + fill + line + "</xdr:spPr>" + style + body +
           "</xdr:sp><xdr:clientData/></xdr:twoCellAnchor>";
  }
};

// Tokenizes the anchor alone and judges it with is_removable, which reserves nothing from any
// budget.
bool removable(const std::string& anchor) {
  const auto tags = shapes::tags(anchor, "xl/drawings/drawing1.xml");
  EXPECT_TRUE(tags.ok());
  return tags.ok() && shapes::is_removable(anchor, *tags);
}

TEST(ShapesAnchorTest, WhatKeepsAnAnchor) {
  // With every piece invisible, the default anchor is removable.
  EXPECT_TRUE(removable(AnchorText().text()));
  struct Case {
    const char* label;
    std::string AnchorText::*field;
    std::string value;
    bool removable;
  };
  // For the outline cases, the default fill has already counted one noFill. Each ln start records
  // the count so far, and its end tag keeps the anchor when the count has not grown. In two
  // prefixes, a:ln records 1 and closes with the count still 1, so the anchor stays. An outline
  // left open is judged at the end against the final count. Outlines are tracked by name as
  // written, so a:ln and b:ln are separate.
  const Case cases[] = {
      {"outline style", &AnchorText::style, "<xdr:style><a:lnRef idx=\"1\"/></xdr:style>", false},
      {"effect style", &AnchorText::style, "<a:effectRef idx=\"2\"><a:schemeClr/></a:effectRef>", false},
      {"style without index", &AnchorText::style, "<a:fillRef/>", true},
      {"solid fill", &AnchorText::fill, "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>", false},
      {"gradient fill", &AnchorText::fill, "<a:gradFill/>", false},
      {"outline without noFill", &AnchorText::line, "<a:ln w=\"9525\"><a:solidFill/></a:ln>", false},
      {"empty outline element", &AnchorText::line, "<a:ln/>", false},
      {"nested outline without noFill", &AnchorText::line, "<a:ln><a:ln></a:ln><a:noFill/></a:ln>", false},
      {"nested outlines with noFill", &AnchorText::line, "<a:ln><a:ln><a:noFill/></a:ln></a:ln>", true},
      {"outline left open, noFill after", &AnchorText::line, "<a:ln><a:noFill/>", true},
      {"outline left open, no noFill", &AnchorText::line, "<a:ln><a:miter/>", false},
      {"outlines of two prefixes", &AnchorText::line, "<a:ln><b:ln></a:ln><a:noFill/></b:ln>", false},
      {"visible text", &AnchorText::body, "<xdr:txBody><a:p><a:r><a:t>Hello</a:t></a:r></a:p></xdr:txBody>", false},
      {"text broken by a tag", &AnchorText::body, "<a:t><b/></a:t>", false},
      {"no-break space only", &AnchorText::body, "<a:t>\xC2\xA0</a:t>", true},
      {"macro", &AnchorText::sp_attributes, "macro=\"[0]!Run\"", false},
      {"text link", &AnchorText::sp_attributes, "textlink=\"$A$1\"", false},
      {"hyperlink", &AnchorText::body, "<a:hlinkClick r:id=\"rId1\"/>", false},
      {"second shape", &AnchorText::body, "<xdr:sp/>", false},
      {"chart", &AnchorText::body, "<xdr:graphicFrame/>", false},
      {"picture", &AnchorText::body, "<xdr:pic/>", false},
      {"connector", &AnchorText::body, "<xdr:cxnSp/>", false},
      {"group", &AnchorText::body, "<xdr:grpSp/>", false},
  };
  // Each case starts from the removable default, so its outcome reflects only the swapped piece.
  for (const Case& c : cases) {
    AnchorText anchor;
    // Assigns through the member pointer so one loop can swap any piece.
    anchor.*c.field = c.value;
    EXPECT_EQ(removable(anchor.text()), c.removable) << c.label;
  }
  // An anchor with no shape stays, because removable needs exactly one.
  EXPECT_FALSE(removable("<xdr:oneCellAnchor><xdr:from/><xdr:clientData/></xdr:oneCellAnchor>")) << "no shape";
}

TEST(ShapesElementTagsTest, RunsToTheMatchingEndTagOrTheLastTag) {
  // Tags by index: 0 <a>, 1 <a/>, 2 <b>, 3 <a>, 4 </a>, 5 </b>, 6 </a>, 7 <c/>, 8 </d>.
  const std::string text = "<a><a/><b><a></a></b></a><c/></d>";
  const auto tags = *shapes::tags(text, "xl/drawings/drawing1.xml");
  // The outer a runs from tag 0 to its end tag at 6: seven tags.
  EXPECT_EQ(shapes::element_tags(tags, 0).size(), 7u);
  EXPECT_EQ(shapes::element_tags(tags, 1).size(), 1u);
  // The b at 2 ends at tag 5: four tags.
  EXPECT_EQ(shapes::element_tags(tags, 2).size(), 4u);
  EXPECT_EQ(shapes::element_tags(tags, 8).size(), 1u) << "an end tag alone";
  // The first four tags hold no end for tag 0, so the span runs through tag 3.
  EXPECT_EQ(shapes::element_tags(std::span(tags).first(4), 0).size(), 4u) << "no end: through the last tag";
}

// Parts are keyed by the lower-cased name, as PlanContext expects, while the member keeps the name
// as written.
struct Package {
  SourceWorkbook source;
  PartMap parts;
  Limits limits;
  SheetScans sheets;
  styles::FormatSet invisible;
  MemoryBudget* memory = nullptr;

  void add(std::string name, std::string bytes, std::string category = "other") {
    source.members.push_back(member(name));
    source.members.back().category = std::move(category);
    parts[text::ascii_lowercase(name)] = std::move(bytes);
  }
  Result<std::vector<Edit>> plan() const {
    // Builds a fresh context on each call, so changed limits, parts or budget apply to the next
    // plan.
    return Shapes().plan({source, parts, limits, sheets, invisible, memory});
  }
};

std::string drawing_with(const std::vector<std::string>& anchors) {
  // Puts each anchor on its own line after two spaces; the cut test shows that white space going
  // with the anchor.
  std::string text = "<?xml version=\"1.0\"?>\n<xdr:wsDr xmlns:xdr=\"d\" xmlns:a=\"a\">";
  for (const std::string& anchor : anchors) text += "\n  " + anchor;
  return text + "\n</xdr:wsDr>";
}

// kEmpty is the default removable anchor; kChart holds a graphicFrame, which always keeps its
// anchor.
const std::string kEmpty = AnchorText().text();
const std::string kChart = "<xdr:absoluteAnchor><xdr:graphicFrame/><xdr:clientData/></xdr:absoluteAnchor>";
// Resolved against xl/worksheets, this target names the first drawing.
const std::string kSheetRels =
    "<Relationships><Relationship Id=\"rId1\" Type=\"drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>";

TEST(ShapesTest, CutsRemovableAnchorsWithTheWhiteSpaceBefore) {
  Package package;
  package.add("xl/drawings/drawing1.xml", drawing_with({kEmpty, kChart, kEmpty}));
  // Two anchors go but the chart stays, so the drawing is rewritten with one Replace rather than
  // removed.
  const auto edits = package.plan();
  ASSERT_TRUE(edits.ok());
  ASSERT_EQ(edits->size(), 1u);
  EXPECT_EQ((*edits)[0].part, "xl/drawings/drawing1.xml");
  EXPECT_EQ(std::get<Edit::Replace>((*edits)[0].action).bytes, drawing_with({kChart}));
}

TEST(ShapesTest, AnchorsInsideAlternateContentStay) {
  const std::string alternate = "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"a14\">" + kEmpty +
                                "</mc:Choice><mc:Fallback>" + kEmpty + "</mc:Fallback></mc:AlternateContent>";
  Package package;
  package.add("xl/drawings/drawing1.xml", drawing_with({alternate, kEmpty}));
  const auto edits = package.plan();
  ASSERT_TRUE(edits.ok()) << edits.error().display();
  // Only the anchor outside goes, and the drawing is not taken for empty.
  ASSERT_EQ(edits->size(), 1u);
  // Both anchors inside the alternate content stay but still count, so not every anchor is
  // removable and the drawing is not removed whole.
  EXPECT_EQ(std::get<Edit::Replace>((*edits)[0].action).bytes, drawing_with({alternate}));

  Package inside_only;
  inside_only.add("xl/drawings/drawing1.xml", drawing_with({alternate}));
  const auto none = inside_only.plan();
  ASSERT_TRUE(none.ok());
  // With only alternate content, no anchor is removable and plan adds no edit.
  EXPECT_TRUE(none->empty());
}

TEST(ShapesTest, AnEmptiedDrawingStaysWhileSomethingPointsAtIt) {
  Package package;
  package.add("XL/Drawings/Drawing1.XML", drawing_with({kEmpty, kEmpty}));
  package.add("xl/worksheets/_rels/sheet1.xml.rels", kSheetRels);
  // Both anchors go, but the sheet's relationship still points at the drawing (compared without
  // case), so it is cut down to its bare root instead of removed.
  auto edits = package.plan();
  ASSERT_TRUE(edits.ok());
  ASSERT_EQ(edits->size(), 1u);
  EXPECT_EQ(std::get<Edit::Replace>((*edits)[0].action).bytes,
            "<?xml version=\"1.0\"?>\n<xdr:wsDr xmlns:xdr=\"d\" xmlns:a=\"a\">\n</xdr:wsDr>");

  package.parts["xl/worksheets/_rels/sheet1.xml.rels"] = "<Relationship Target=\"../drawings/other.xml\"/>";
  // Once the only relationship targets another part, the emptied drawing is removed whole through
  // three edits, the last naming the member as written.
  edits = package.plan();
  ASSERT_TRUE(edits.ok());
  ASSERT_EQ(edits->size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Edit::RemovePart>((*edits)[0].action));
  EXPECT_TRUE(std::holds_alternative<Edit::RemoveContentTypeOverride>((*edits)[1].action));
  EXPECT_TRUE(std::holds_alternative<Edit::RemoveRelationshipsTo>((*edits)[2].action));
  EXPECT_EQ((*edits)[2].part, "XL/Drawings/Drawing1.XML");
}

TEST(ShapesTest, TargetsAreDecodedLikeTheInMemoryEditsDecodeThem) {
  // Each target is decoded once before resolving: &amp; gives &, a doubly escaped &amp;lt; stays a
  // literal &lt;, a character reference gives 1, and &#47; gives a slash, which still matches the
  // drawing name test.
  const std::pair<std::string, std::string> cases[] = {
      {"drawing&1.xml", "../drawings/drawing&amp;1.xml"},
      {"drawing&lt;1.xml", "../drawings/drawing&amp;lt;1.xml"},
      {"drawing1.xml", "../drawings/drawing&#x31;.xml"},
      {"drawing/1.xml", "..&#47;drawings/drawing/1.xml"},
  };
  for (const auto& [name, target] : cases) {
    Package package;
    package.add("xl/drawings/" + name, drawing_with({kEmpty}));
    package.add("xl/worksheets/_rels/sheet1.xml.rels",
                "<Relationships><Relationship Id=\"a\" Target=\"" + target + "\"/></Relationships>");
    package.add("xl/_rels/broken.xml.rels", "<Relationship Target=\"x\"");  // ignored: does not tokenize
    package.add("xl/_rels/odd.rels", "<Relationship Target=\"x\"/>");       // ignored: no source part
    const auto edits = package.plan();
    ASSERT_TRUE(edits.ok()) << edits.error().display();
    // A single Replace shows the drawing was found referenced; an unmatched target would have
    // removed it whole with three edits.
    ASSERT_EQ(edits->size(), 1u) << name;
    EXPECT_TRUE(std::holds_alternative<Edit::Replace>((*edits)[0].action)) << name;
  }
}

TEST(ShapesTest, WhichDrawingsAreLookedAt) {
  Package package;
  package.add("xl/drawings/vmlDrawing1.vml", drawing_with({kEmpty}));
  package.add("xl/drawings/_rels/drawing1.xml.rels", drawing_with({kEmpty}));
  package.add("xl/drawings/drawing2.xml", drawing_with({kChart}));
  package.add("xl/drawings/drawing3.xml", drawing_with({}));
  package.add("xl/drawings/drawing4.xml", drawing_with({kEmpty}) + "\xFF");
  package.add("xl/drawings/drawing5.xml", drawing_with({kEmpty}));
  package.limits.drawing_part_bytes = package.parts["xl/drawings/drawing5.xml"].size() - 1;
  // Nothing qualifies: the vml and rels names fail the drawing name test, drawing2 keeps its
  // chart, drawing3 has no anchors, drawing4 is not valid UTF-8, and drawing5 is one byte over the
  // limit.
  auto edits = package.plan();
  ASSERT_TRUE(edits.ok());
  EXPECT_TRUE(edits->empty());

  package.limits = Limits();
  edits = package.plan();
  ASSERT_TRUE(edits.ok());
  // With default limits, drawing5 is emptied and nothing points at it, so it goes whole with three
  // edits.
  ASSERT_EQ(edits->size(), 3u);
  EXPECT_EQ((*edits)[0].part, "xl/drawings/drawing5.xml");

  package.add("xl/vbaProject.bin", "", "vba");
  edits = package.plan();
  ASSERT_TRUE(edits.ok());
  EXPECT_TRUE(edits->empty()) << "macros can reach shapes by name";
}

TEST(ShapesTest, MalformedDrawingsFail) {
  // Anchors left open fail with the anchor error, while a comment or tag left open fails
  // tokenizing before any anchor is judged.
  const std::pair<std::string, const char*> cases[] = {
      {drawing_with({"<xdr:oneCellAnchor><xdr:sp>"}), "invalid package: unterminated drawing anchor"},
      {"<xdr:wsDr><xdr:twoCellAnchor></xdr:wsDr>", "invalid package: unterminated drawing anchor"},
      {"<xdr:wsDr><!-- open", "invalid package: unterminated XML comment"},
      {"<xdr:wsDr><xdr:sp name='>", "invalid package: unterminated XML tag"},
  };
  for (const auto& [text, message] : cases) {
    Package package;
    package.add("xl/drawings/drawing1.xml", text);
    const auto edits = package.plan();
    ASSERT_FALSE(edits.ok()) << text;
    EXPECT_EQ(edits.error().display(), message);
  }
}

// The open outlines of an anchor and the new bytes of a drawing are counted
// against the workbook's budget before they are made, and given back after.
TEST(ShapesTest, OutlinesAndNewBytesAreHeldWithinTheBudget) {
  Package package;
  // Blanks that stay: the new bytes outweigh everything else.
  package.add("xl/drawings/drawing1.xml", drawing_with({kEmpty, kChart}) + std::string(100'000, ' '));
  const struct {
    std::uint64_t ceiling;
    const char* outcome;
  } cases[] = {
      {100, "resource limit exceeded: held bytes: outlines of xl/drawings/drawing1.xml"},
      {50'000, "resource limit exceeded: held bytes: new bytes of xl/drawings/drawing1.xml"},
      {200'000, "ok"},
  };
  // At 100 the default anchor's outline list is refused first; 50,000 passes the outlines but not
  // the new bytes of the rewritten drawing; 200,000 fits everything.
  for (const auto& c : cases) {
    MemoryBudget budget(c.ceiling);
    package.memory = &budget;
    const auto edits = package.plan();
    EXPECT_EQ(edits.ok() ? "ok" : edits.error().display(), c.outcome);
    // Whether planning succeeds or fails, every reservation is given back once plan returns.
    EXPECT_EQ(budget.used(), 0u);
  }
}

}  // namespace
}  // namespace korvane::transforms
