// Building new tags from existing ones: attributes copied as written, one
// attribute set, and the qualified name kept. Every attribute comes out as
// name="value" after one space, whatever quotes it stood in before.
#pragma once

#include <string>
#include <string_view>

#include "support/xml/xml_attributes.h"
#include "support/xml/xml_event.h"

namespace korvane::sheet {

// Appends ` name="raw"`, raw being the value exactly as written between its
// quotes. A value that stood between single quotes may hold '"', which is
// written as &quot; so that the tag stays well-formed.
void append_raw_attribute(std::string& tag, const xml::Attribute& attribute);
// Appends ` name="value"` with the value escaped for an attribute.
void append_attribute(std::string& tag, std::string_view name, std::string_view value);

// A copy of the tag (same kind, same qualified name) in which the attribute
// named exactly `name` (prefix included) has `value`, in its place; appended
// last when the tag had none. Attributes that the reader rejects (malformed
// or repeated) are dropped.
xml::OwnedEvent set_attribute(const xml::Event& tag, std::string_view name, std::string_view value);
// A copy of the tag (same kind, same qualified name) without the attribute
// named exactly `name` (prefix included). Attributes that the reader
// rejects are dropped, as set_attribute drops them.
xml::OwnedEvent without_attribute(const xml::Event& tag, std::string_view name);

}  // namespace korvane::sheet
