/*
 * Wraps XML-layer failures as invalid-package errors, each with a fixed prefix naming where the
 * failure arose, or none for xml_error_text.
 */
#include "opc/xml_errors.h"

namespace korvane {

Error xml_error_text(xml::XmlError error) { return Error::invalid_package(std::move(error.text)); }

Error metadata_xml_error(xml::XmlError error) { return Error::invalid_package("metadata XML: " + error.text); }

Error xml_attribute_value_error(xml::XmlError error) {
  return Error::invalid_package("XML attribute value: " + error.text);
}

Error xml_entity_error(xml::XmlError error) { return Error::invalid_package("XML entity: " + error.text); }

}  // namespace korvane
