/*
 * Tests table_extent on small parts: widening by table and autoFilter refs only, a zero reach, an
 * unreadable ref, a mismatched end tag and cut-off XML, plus the texts of two worksheet error
 * helpers.
 */
#include "sheet/table_extent.h"

#include <gtest/gtest.h>

#include "sheet/sheet_errors.h"

namespace korvane::sheet {
namespace {

// The tableColumn's Z99 is ignored, so the reach is the table's D20, column 4 and row 20; the
// autoFilter's D19 lies inside it.
TEST(TableExtent, WidensByTableAndAutoFilter) {
  const auto reach = table_extent(
      "<?xml version=\"1.0\"?><x:table xmlns:x=\"urn:x\" ref=\"A1:D20\"><x:autoFilter ref=\"A1:D19\"/>"
      "<x:tableColumns count=\"1\"><x:tableColumn ref=\"Z99\"/></x:tableColumns></x:table>",
      "xl/tables/table1.xml");
  ASSERT_TRUE(reach.ok());
  EXPECT_EQ(reach->reach, (CellRef{4, 20}));
  EXPECT_TRUE(reach->all_read);
}

// A whole-row autoFilter ref leaves the reach at (0, 0) and still counts as read.
TEST(TableExtent, NothingFoundIsZero) {
  const auto reach = table_extent("<table name=\"t\"><autoFilter ref=\"1:1048576\"/></table>", "t.xml");
  ASSERT_TRUE(reach.ok());
  EXPECT_EQ(reach->reach, (CellRef{0, 0}));
  EXPECT_TRUE(reach->all_read);
}

// One ref that does not read clears all_read, while the reach still comes to D9.
TEST(TableExtent, ARangeThatDoesNotReadIsSaid) {
  const auto reach = table_extent("<table ref=\"b2:D9\"><autoFilter ref=\"B2:D\"/></table>", "t.xml");
  ASSERT_TRUE(reach.ok());
  EXPECT_EQ(reach->reach, (CellRef{4, 9}));
  EXPECT_FALSE(reach->all_read);
}

// The reader accepts an end tag whose name differs from its start tag, so this is no error.
TEST(TableExtent, MisnamedEndTagIsNoError) {
  EXPECT_TRUE(table_extent("<table ref=\"B2:C3\"></tabel>", "t.xml").ok());
}

// A part cut off inside a tag fails as InvalidPackage, with a detail that begins with the part's
// prefix.
TEST(TableExtent, UnreadableXmlNamesThePart) {
  const auto reach = table_extent("<table ref=\"A1:D20\"><autoFilter", "xl/tables/table1.xml");
  ASSERT_FALSE(reach.ok());
  EXPECT_EQ(reach.error().kind(), Error::Kind::InvalidPackage);
  EXPECT_EQ(reach.error().detail().rfind("table XML in xl/tables/table1.xml: ", 0), 0u) << reach.error().detail();
}

// Both helpers prefix their text with worksheet XML in and the part.
TEST(SheetErrors, Texts) {
  EXPECT_EQ(truncated("xl/worksheets/sheet1.xml", "a row").detail(),
            "worksheet XML in xl/worksheets/sheet1.xml: the part ends inside a row");
  const auto error = xml_error("s.xml", xml::XmlError{xml::XmlError::Kind::Syntax, "syntax error: x"});
  EXPECT_EQ(error.kind(), Error::Kind::InvalidPackage);
  EXPECT_EQ(error.detail(), "worksheet XML in s.xml: syntax error: x");
}

}  // namespace
}  // namespace korvane::sheet
