/*
 * Tests the declaration readers on declaration texts that start at "xml", just after "<?";
 * version_of and encoding_of turn each result into its value or its error text, and a missing
 * encoding into "(none)".
 */
#include "support/xml/xml_declaration.h"

#include <gtest/gtest.h>

namespace korvane::xml {
namespace {

std::string version_of(std::string_view raw) {
  auto version = declaration_version(Event(EventKind::Declaration, raw));
  return version.ok() ? std::string(version.value()) : version.error().text;
}

std::string encoding_of(std::string_view raw) {
  auto encoding = declaration_encoding(Event(EventKind::Declaration, raw));
  if (!encoding) return "(none)";
  return encoding->ok() ? std::string(encoding->value()) : encoding->error().text;
}

TEST(XmlDeclaration, Version) {
  EXPECT_EQ(version_of("xml version='1.0' encoding='UTF-8'"), "1.0");
  EXPECT_EQ(version_of("xml version=\"1.1\""), "1.1");
  EXPECT_EQ(version_of("xml"), "ill-formed document: an XML declaration does not contain `version` attribute");
  EXPECT_EQ(version_of("xml encoding='UTF-8' version='1.0'"),
            "ill-formed document: an XML declaration must start with `version` attribute, but in starts with "
            "`encoding`");
  // The key reaches the end of the text, so the position is its length, 11.
  EXPECT_EQ(version_of("xml version"),
            "error while parsing attribute: position 11: attribute key must be directly followed by `=` or space");
  EXPECT_EQ(version_of("xml version=1.0"),
            "error while parsing attribute: position 12: attribute value must be enclosed in `\"` or `'`");
}

TEST(XmlDeclaration, Encoding) {
  EXPECT_EQ(encoding_of("xml version='1.0'"), "(none)");
  EXPECT_EQ(encoding_of("xml version='1.0' encoding='UTF-8' standalone='yes'"), "UTF-8");
  // The unquoted value starts at offset 27, just after encoding=.
  EXPECT_EQ(encoding_of("xml version='1.0' encoding=utf-8"),
            "position 27: attribute value must be enclosed in `\"` or `'`");
  // The second version, at 16, stops the walk before encoding is reached.
  EXPECT_EQ(encoding_of("xml version='1' version='2' encoding='x'"),
            "position 16: duplicated attribute, previous declaration at position 4");
  // An unclosed value is reported at the end of the text, 33.
  EXPECT_EQ(encoding_of("xml version='1.0' encoding='UTF-8"),
            "position 33: missing closing quote `'` in attribute value");
}

}  // namespace
}  // namespace korvane::xml
