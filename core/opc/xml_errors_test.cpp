/*
 * Checks that each XML error builder turns an xml::XmlError into an InvalidPackage error whose
 * display puts the builder's context, if it has any, before the XML text.
 */
#include "opc/xml_errors.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(XmlErrorsTest, BuildersPlaceTheXmlTextAfterTheirContext) {
  using Kind = xml::XmlError::Kind;
  // xml_error_text adds no context of its own, while the other three put their context and a colon
  // before the text.
  const std::pair<Error, const char*> cases[] = {
      {xml_error_text({Kind::IllFormed, "ill-formed document: x"}), "invalid package: ill-formed document: x"},
      {metadata_xml_error({Kind::Syntax, "syntax error: y"}), "invalid package: metadata XML: syntax error: y"},
      {xml_attribute_value_error({Kind::Escape, "at 0..3: z"}), "invalid package: XML attribute value: at 0..3: z"},
      {xml_entity_error({Kind::Escape, "at 1..5: w"}), "invalid package: XML entity: at 1..5: w"},
  };
  for (const auto& [error, display] : cases) {
    EXPECT_EQ(error.kind(), Error::Kind::InvalidPackage);
    EXPECT_EQ(error.display(), display);
  }
}

}  // namespace
}  // namespace korvane
