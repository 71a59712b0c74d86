/*
 * Reads the version and encoding pseudo-attributes of an XML declaration with AttributeIterator.
 * The version reader looks at the first attribute alone and wraps its error text; the encoding
 * reader walks the attributes with duplicate checks on and stops at the first error or at
 * encoding.
 */
#include "support/xml/xml_declaration.h"

#include <string>

#include "support/text.h"

namespace korvane::xml {

XmlResult<std::string_view> declaration_version(const Event& declaration) {
  // Duplicates need not be checked, as only the first attribute is read.
  AttributeIterator attributes(declaration.raw(), declaration.name_length(), false);
  auto first = attributes.next();
  if (!first) {
    return XmlError{XmlError::Kind::IllFormed,
                    "ill-formed document: an XML declaration does not contain `version` attribute"};
  }
  if (!first->ok()) {
    return XmlError{XmlError::Kind::Attribute, "error while parsing attribute: " + first->error().text};
  }
  if (first->value().name != "version") {
    return XmlError{XmlError::Kind::IllFormed,
                    "ill-formed document: an XML declaration must start with `version` attribute, but in starts "
                    "with `" + text::excerpt(first->value().name) + "`"};
  }
  return first->value().raw_value;
}

std::optional<XmlResult<std::string_view>> declaration_encoding(const Event& declaration) {
  AttributeIterator attributes(declaration.raw(), declaration.name_length());
  while (auto item = attributes.next()) {
    // Any error before encoding ends the search, so a repeated version hides an encoding that
    // would read.
    if (!item->ok()) return XmlResult<std::string_view>(item->take_error());
    if (item->value().name == "encoding") return XmlResult<std::string_view>(item->value().raw_value);
  }
  return std::nullopt;
}

}  // namespace korvane::xml
