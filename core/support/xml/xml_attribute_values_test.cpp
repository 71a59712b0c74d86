#include "support/xml/xml_attribute_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane::xml {
namespace {

OwnedEvent tag(std::string raw) { return OwnedEvent(EventKind::StartTag, std::move(raw)); }

TEST(XmlAttributeValues, AttrReadsExactNamesAndNormalizes) {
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

}  // namespace
}  // namespace korvane::xml
