#include "support/xml/xml_attribute_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane::sheet {
namespace {

xml::OwnedEvent tag(std::string raw) { return xml::OwnedEvent(xml::EventKind::StartTag, std::move(raw)); }

TEST(SheetAttributes, LocalNamesDropOnlyTheFirstPrefix) {
  EXPECT_EQ(unprefixed_name("a:b:c"), "b:c");
  EXPECT_EQ(unprefixed_name("c"), "c");
  EXPECT_EQ(local(tag("x14:cfRule priority=\"1\"").view()), "cfRule");
}

TEST(SheetAttributes, AttrReadsExactNamesAndNormalizes) {
  const struct {
    const char* raw;
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"c r=\"A1\"", "r", "A1"},
      {"c x:r=\"A1\"", "r", std::nullopt},  // a prefixed attribute is another name
      {"c R=\"A1\"", "r", std::nullopt},
      {"c r=\"A1\" r=\"B2\"", "r", "A1"},  // the repeat is skipped
      {"c r=A1 s=\"3\"", "s", "3"},        // a malformed attribute before it is skipped
      {"x sqref=\"A1:A2\nC3\"", "sqref", "A1:A2 C3"},
      {"x sqref=\"A1\r\nC3\tD4\"", "sqref", "A1 C3 D4"},
      {"x v=\"&lt;&#65;&#x42;\"", "v", "<AB"},
      {"x v=\"&nbsp;\nA\"", "v", "&nbsp;\nA"},  // unknown entity: as written
      {"x v=\"a & b\"", "v", "a & b"},
      {"x v=\"\"", "v", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attr(tag(c.raw).view(), c.name), c.expected) << c.raw;
  }
}

TEST(SheetAttributes, StyleAttr) {
  const struct {
    const char* raw;
    std::uint32_t expected;
  } cases[] = {
      {"c r=\"A1\"", 0},           {"c s=\"7\"", 7},          {"c s=\"+7\"", 7},
      {"c s=\"007\"", 7},          {"c s=\"\"", kUnreadableStyle}, {"c s=\"-1\"", kUnreadableStyle},
      {"c s=\" 7\"", kUnreadableStyle}, {"c s=\"7.0\"", kUnreadableStyle},
      {"c s=\"4294967296\"", kUnreadableStyle}, {"c s=\"4294967295\"", 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(style_attr(tag(c.raw).view(), "s"), c.expected) << c.raw;
}

TEST(SheetAttributes, RowStyleNeedsCustomFormat) {
  EXPECT_EQ(row_style(tag("row customFormat=\"1\" s=\"4\"").view()), 4u);
  EXPECT_EQ(row_style(tag("row customFormat=\"true\"").view()), 0u);
  EXPECT_EQ(row_style(tag("row customFormat=\"TRUE\" s=\"4\"").view()), std::nullopt);
  EXPECT_EQ(row_style(tag("row customFormat=\"0\" s=\"4\"").view()), std::nullopt);
  EXPECT_EQ(row_style(tag("row s=\"4\"").view()), std::nullopt);
  EXPECT_EQ(row_style(tag("row customFormat=\"1\" s=\"x\"").view()), kUnreadableStyle);
}

TEST(SheetAttributes, RowSettings) {
  EXPECT_FALSE(row_has_settings(tag("row r=\"1\" spans=\"1:3\"").view()));
  EXPECT_FALSE(row_has_settings(tag("row r=\"1\" x14ac:dyDescent=\"0.25\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row r=\"1\" ht=\"20\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row hidden=\"0\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row thickBot=\"1\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row r=\"1\" spans=\"1:3\" s=\"2\"").view()));  // the last of several
  EXPECT_FALSE(row_has_settings(tag("row sx=\"1\" x:ht=\"20\" hiddenx=\"1\"").view()));
}

TEST(SheetAttributes, ParseU32Value) {
  EXPECT_EQ(parse_u32_value("+12"), 12u);
  EXPECT_EQ(parse_u32_value("0012"), 12u);
  for (const char* bad : {"", "+", "-1", " 1", "1 ", "++1", "4294967296", "1e3"}) {
    EXPECT_EQ(parse_u32_value(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace korvane::sheet
