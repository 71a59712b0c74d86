// Errors built from a failure of the XML layer. Each takes the XML error
// over and keeps only its text.
#pragma once

#include "support/xml/xml_error.h"
#include "vocabulary/error.h"

namespace korvane {

// Error::InvalidPackage with the XML error's text alone.
Error xml_error_text(xml::XmlError error);
// Error::InvalidPackage "metadata XML: " + text: the reader refused a part.
Error metadata_xml_error(xml::XmlError error);
// Error::InvalidPackage "XML attribute value: " + text: a value that cannot
// be unescaped.
Error xml_attribute_value_error(xml::XmlError error);
// Error::InvalidPackage "XML entity: " + text: a reference in content that
// cannot be unescaped.
Error xml_entity_error(xml::XmlError error);

}  // namespace korvane
