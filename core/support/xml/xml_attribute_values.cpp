/*
 * Reads one attribute of a tag as normalized text: attr_view finds it, normalized_value borrows
 * the written value unless it holds '&', a tab or a line end, and otherwise builds the normalized
 * copy in the caller's scratch string, which attr then copies out.
 */
#include "support/xml/xml_attribute_values.h"

#include "support/xml/xml_escape.h"

namespace korvane::xml {
bool needs_normalizing(std::string_view raw_value) {
  for (const char c : raw_value) {
    if (c == '&' || c == '\t' || c == '\n' || c == '\r') return true;
  }
  return false;
}

std::optional<std::string_view> attr_view(const Event& tag, std::string_view name, std::string& scratch) {
  const auto found = tag.attribute(name);
  if (!found) return std::nullopt;
  return normalized_value(found->raw_value, scratch);
}

std::string_view normalized_value(std::string_view raw_value, std::string& scratch) {
  if (!needs_normalizing(raw_value)) return raw_value;
  auto normalized = normalize_attribute_value(raw_value);
  // A reference that does not resolve leaves the value as written and scratch untouched.
  if (!normalized) return raw_value;
  scratch = std::move(normalized).value();
  return scratch;
}

std::optional<std::string> attr(const Event& tag, std::string_view name) {
  std::string scratch;
  const auto value = attr_view(tag, name, scratch);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace korvane::xml
