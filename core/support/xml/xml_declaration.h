// Reading the pseudo-attributes of an XML declaration (<?xml ...?>).
#pragma once

#include <optional>
#include <string_view>

#include "support/xml/xml_error.h"
#include "support/xml/xml_event.h"

namespace korvane::xml {

// The raw value of the declaration's first attribute, which must be
// `version`. Errors: "ill-formed document: an XML declaration does not
// contain `version` attribute", "ill-formed document: an XML declaration must
// start with `version` attribute, but in starts with `NAME`", and for a
// malformed first attribute "error while parsing attribute: " + its text.
XmlResult<std::string_view> declaration_version(const Event& declaration);

// The raw value of the `encoding` attribute; nothing when there is none; the
// attribute error text alone (kind Attribute) when an attribute before it or
// it itself is malformed or repeated.
std::optional<XmlResult<std::string_view>> declaration_encoding(const Event& declaration);

}  // namespace korvane::xml
