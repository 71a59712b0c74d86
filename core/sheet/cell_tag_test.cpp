#include "sheet/cell_tag.h"

#include <gtest/gtest.h>

#include "sheet/cell_refs.h"
#include "sheet/worksheet_tags.h"
#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {
namespace {

// The reader's answers must be those of the separate lookups for every way
// a tag's attributes can be written, plain or not.
TEST(CellTagReader, AnswersAsTheSeparateLookups) {
  const char* const tags[] = {
      "c r=\"B7\" s=\"3\" t=\"s\"",
      "c r='B7' s='3' t='s'",
      "c r=\"B7\"s=\"3\"t=\"s\"",          // no blanks between attributes
      "c\tr=\"B7\"\n s=\"3\"\r\nt=\"s\"",  // other blanks
      "c r=\"B7\" r=\"C9\"",               // a repeated name: the first counts
      "c s=\"1\" x=\"\" s=\"2\"",
      "c r = \"B7\" s=\"3\"",               // blanks around '='
      "c r=B7 r=\"C9\"",                    // an unquoted value is skipped
      "c r=\"B7",                           // a value not closed
      "c =\"1\" r=\"B7\"",                  // an attribute without a name
      "c r=\"&#66;7\" s=\" 3\" t=\"&#115;\"",  // references
      "c r=\"B\t7\" s=\"\t3\" t=\"s\t\"",      // blanks that normalizing turns into spaces
      "c r=\" B7\" s=\" 3 \" t=\" s\"",          // spaces as written
      "c r=\"\" s=\"\" t=\"\"",
      "c r=\"B'7\" s='3\"' t=\"s'\"",     // the other quote inside a value
      "c r='B7' s=\"3\r\" t=\"s&amp;\"",  // a byte to normalize after a plain value
      "c s=\"x\" t=\"str\"",
      "c a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" r=\"B7\" s=\"3\"",  // many names
      "c r=\"B7\" r",                       // a name without '=' at the end
      "c",
      "x:c r=\"B7\" x:s=\"3\" s=\"4\"",
  };
  CellTagReader reader;
  for (const char* raw : tags) {
    const xml::Event tag(xml::EventKind::StartTag, raw);
    const CellTag cell = reader.read(tag);
    EXPECT_EQ(cell.position, cell_position(tag)) << raw;
    EXPECT_EQ(cell.style, style_attr(tag, "s")) << raw;
    EXPECT_EQ(cell.shared_string, xml::attr(tag, "t") == "s") << raw;
  }
}

// The same for rows: one walk, the answers of the separate lookups.
TEST(RowTag, AnswersAsTheSeparateLookups) {
  const char* const tags[] = {
      "row r=\"7\"",
      "row r=\"7\" spans=\"1:5\"",
      "row r=\"7\" s=\"3\" customFormat=\"1\"",
      "row r='7' s='3' customFormat='true' ht=\"15\"",
      "row r=\"7\" s=\"3\"",                      // a style without customFormat
      "row s=\"x\" customFormat=\"1\"",            // an unreadable style
      "row customFormat=\"1\"",                     // customFormat without a style
      "row r=\"+7\" s=\"3\" customFormat=\"0\"",
      "row r=\"7\" r=\"8\" customFormat=\"1\" s=\"2\"",  // a repeated name
      "row r=\"&#55;\" s=\"\t3\" customFormat=\"1\"",  // values to normalize
      "row r=\" 7\" s=\"3 \" customFormat=\" 1\"",     // white space around typed values
      "row r=\"7&#9;\" s=\"3\" customFormat=\"&#10;1\"",
      "row r=\"7\" s=\"3\" customFormat=\" true\"",      // flags that readers read otherwise
      "row r=\"7\" s=\"3\" customFormat=\"yes\"",
      "row r=\"7\" s=\"3\" customFormat=\"&#32;true\"",
      "row r=\"7\" hidden=\"1\"",
      "row r=\"7\" x:ht=\"1\"",
      "row r=\"7",
      "row",
  };
  for (const char* raw : tags) {
    const xml::Event tag(xml::EventKind::StartTag, raw);
    const RowTag row = read_row_tag(tag);
    const auto number = xml::attr(tag, "r");
    const auto style = xml::attr(tag, "s");
    EXPECT_EQ(row.number, number ? typed::read_number(*number) : std::nullopt) << raw;
    EXPECT_EQ(row.listed_style, style ? typed::read_number(*style) : std::nullopt) << raw;
    EXPECT_EQ(row.style, row_style(tag)) << raw;
    EXPECT_EQ(row.has_settings, row_has_settings(tag)) << raw;
  }
}

}  // namespace
}  // namespace korvane::sheet
