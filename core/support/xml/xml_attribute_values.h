// Reading tags: attribute values. Pure functions that never
// fail: a missing or unreadable value gives a documented answer and the
// caller decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/xml/xml_event.h"

namespace korvane::xml {

// The value of the first well-formed attribute named exactly `name`
// (prefix included), normalized as XML 1.0 attribute values are; the value
// as written when it holds a reference that cannot be resolved.
std::optional<std::string> attr(const Event& tag, std::string_view name);
// The same without copying: the value borrows the tag when normalizing
// changes nothing, else it is built in `scratch`.
std::optional<std::string_view> attr_view(const Event& tag, std::string_view name, std::string& scratch);

// Whether normalizing can change an attribute value as written: it holds a
// reference or a tab or line end.
bool needs_normalizing(std::string_view raw_value);

// An attribute value as written, normalized as attr does: borrowed when
// nothing changes, else built in `scratch`.
std::string_view normalized_value(std::string_view raw_value, std::string& scratch);

}  // namespace korvane::xml
