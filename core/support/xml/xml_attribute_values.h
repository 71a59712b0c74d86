// Reading worksheet tags: attribute values, local names, style indexes and
// row settings. Pure functions that never fail: a missing or unreadable
// value gives a documented default and the caller decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/xml/xml_event.h"

namespace korvane::sheet {

// The style index that stands for a style attribute present but unreadable;
// it never equals a real cell format.
inline constexpr std::uint32_t kUnreadableStyle = 4'294'967'295u;

// The name after its first ':' (the whole name without one), borrowed.
// Worksheet passes compare element names through it, so x:cols is cols.
constexpr std::string_view local_name(std::string_view qualified_name) {
  const auto colon = qualified_name.find(':');
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}
std::string unprefixed_name(std::string_view qualified_name);
// The local name of a tag.
std::string local(const xml::Event& tag);

// The value of the first well-formed attribute named exactly `name`
// (prefix included), normalized as XML 1.0 attribute values are; the value
// as written when it holds a reference that cannot be resolved.
std::optional<std::string> attr(const xml::Event& tag, std::string_view name);
// The same without copying: the value borrows the tag when normalizing
// changes nothing, else it is built in `scratch`.
std::optional<std::string_view> attr_view(const xml::Event& tag, std::string_view name, std::string& scratch);

// An attribute value as written, normalized as attr does: borrowed when
// nothing changes, else built in `scratch`.
std::string_view normalized_value(std::string_view raw_value, std::string& scratch);

// An unsigned decimal attribute value ("+" allowed, at most 4,294,967,295).
std::optional<std::uint32_t> parse_u32_value(std::string_view value);

// Missing: 0; an unsigned decimal: its value; anything else: kUnreadableStyle.
std::uint32_t style_attr(const xml::Event& tag, std::string_view name);
// The row's style when customFormat is exactly "1" or "true", else absent.
std::optional<std::uint32_t> row_style(const xml::Event& row);
// Whether the row carries any attribute beyond its number and spans.
bool row_has_settings(const xml::Event& row);

}  // namespace korvane::sheet
