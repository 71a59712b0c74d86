/*
 * Tests AttributeIterator and find_attribute on tag texts wrapped in Events. walk flattens a whole
 * walk into strings, "name=value@position" for attributes and the error text otherwise, so one
 * expected list checks values, offsets, wording and how the walk resumes after each error.
 */
#include "support/xml/xml_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xml/xml_event.h"

namespace korvane::xml {
namespace {

// Each attribute as "name=value@position" or its error text.
std::vector<std::string> walk(std::string_view tag, bool check_duplicates = true) {
  // Positions are offsets into the tag text as given: x in "a x='1'" is at 2.
  const Event event(EventKind::StartTag, tag);
  AttributeIterator attributes(event.raw(), event.name_length(), check_duplicates);
  std::vector<std::string> items;
  while (auto item = attributes.next()) {
    if (item->ok()) {
      const Attribute& a = item->value();
      items.push_back(std::string(a.name) + "=" + std::string(a.raw_value) + "@" + std::to_string(a.name_position));
    } else {
      EXPECT_EQ(item->error().kind, XmlError::Kind::Attribute);
      items.push_back(item->error().text);
    }
  }
  return items;
}

using Items = std::vector<std::string>;

TEST(XmlAttributes, ReadsValuesAsWritten) {
  // Spaces around '=' are allowed and w='1'v="2" needs none between attributes: z is at 20, w at
  // 27 and v at 32.
  EXPECT_EQ(walk("a x='1' y=\"&amp;'\"  z = '' w='1'v=\"2\""),
            (Items{"x=1@2", "y=&amp;'@8", "z=@20", "w=1@27", "v=2@32"}));
  EXPECT_EQ(walk("a"), Items{});
  EXPECT_EQ(walk("a \t\r\n"), Items{});
}

TEST(XmlAttributes, ErrorTextsAndResumingAfterThem) {
  EXPECT_EQ(walk("a x"), Items{"position 3: attribute key must be directly followed by `=` or space"});
  // The bare x is reported at y's offset, 4, and y is then read from there.
  EXPECT_EQ(walk("a x y='1'"),
            (Items{"position 4: attribute key must be directly followed by `=` or space", "y=1@4"}));
  EXPECT_EQ(walk("a x="), Items{"position 4: `=` must be followed by an attribute value"});
  EXPECT_EQ(walk("a x= "), Items{"position 5: `=` must be followed by an attribute value"});
  EXPECT_EQ(walk("a x=1 y='2'"),
            (Items{"position 4: attribute value must be enclosed in `\"` or `'`", "y=2@6"}));
  EXPECT_EQ(walk("a x='1"), Items{"position 6: missing closing quote `'` in attribute value"});
  EXPECT_EQ(walk("a x=\"1"), Items{"position 6: missing closing quote `\"` in attribute value"});
  // The repeated x at 14 points back to the first at 2, and z after it still reads.
  EXPECT_EQ(walk("a x='1' y='2' x='3' z='4'"),
            (Items{"x=1@2", "y=2@8", "position 14: duplicated attribute, previous declaration at position 2",
                   "z=4@20"}));
  // With the check off, both x values come through.
  EXPECT_EQ(walk("a x='1' x='3'", false), (Items{"x=1@2", "x=3@8"}));
  // A key that is no name: its value is passed over, and the walk goes on
  // after it.
  EXPECT_EQ(walk("p \"=\"\"saveData='\"''=''"),
            (Items{"position 2: attribute key holds a character that XML names cannot", "saveData=\"@6",
                   "position 18: attribute key holds a character that XML names cannot"}));
  // '<' and a leading digit are refused, while the key of non-ASCII bytes is accepted and read at
  // 16.
  EXPECT_EQ(walk("a <b='1' 1c='2' d\xC3\xA9='3'"),
            (Items{"position 2: attribute key holds a character that XML names cannot",
                   "position 9: attribute key holds a character that XML names cannot", "d\xC3\xA9=3@16"}));
}

// Forty attributes overflow the 16 inline entries, so the repeat of n33 must be found through the
// map; n40 is new and starts 8 bytes after the repeat.
TEST(XmlAttributes, FindsDuplicatesAmongManyAttributes) {
  std::string tag = "a";
  for (int i = 0; i < 40; ++i) tag += " n" + std::to_string(i) + "='v'";
  // repeat_at is where n33 will start, one past the space put before it.
  const std::size_t repeat_at = tag.size() + 1;
  tag += " n33='w' n40='x'";
  const Items items = walk(tag);
  ASSERT_EQ(items.size(), 42u);
  EXPECT_EQ(items[40], "position " + std::to_string(repeat_at) + ": duplicated attribute, previous declaration at "
                           "position " + std::to_string(tag.find(" n33=") + 1));
  EXPECT_EQ(items[41], "n40=x@" + std::to_string(repeat_at + 8));
}

TEST(XmlAttributes, FindAttributeSkipsBadOnes) {
  const std::string_view tag = "c r=A1 s='1' s='2' t=\"s\"";
  EXPECT_EQ(find_attribute(tag, 1, "s")->raw_value, "1");
  EXPECT_EQ(find_attribute(tag, 1, "t")->raw_value, "s");
  // r's value is unquoted, so no well-formed r exists to return.
  EXPECT_FALSE(find_attribute(tag, 1, "r"));
  EXPECT_FALSE(find_attribute(tag, 1, "x:t"));
  EXPECT_EQ(Event(EventKind::EmptyTag, tag).attribute("s")->raw_value, "1");
  // A Text event gives no attribute even over the same bytes.
  EXPECT_FALSE(Event(EventKind::Text, tag).attribute("s"));
}

}  // namespace
}  // namespace korvane::xml
