#include "support/xml/xml_attribute_values.h"

#include <array>

#include "support/text.h"
#include "support/xml/xml_escape.h"

namespace korvane::sheet {
namespace {

// Whether normalizing can change the value at all.
bool needs_normalizing(std::string_view raw) {
  for (const char c : raw) {
    if (c == '&' || c == '\t' || c == '\n' || c == '\r') return true;
  }
  return false;
}

}  // namespace

std::string unprefixed_name(std::string_view qualified_name) { return std::string(local_name(qualified_name)); }

std::string local(const xml::Event& tag) { return unprefixed_name(tag.name()); }

std::optional<std::string_view> attr_view(const xml::Event& tag, std::string_view name, std::string& scratch) {
  const auto found = tag.attribute(name);
  if (!found) return std::nullopt;
  return normalized_value(found->raw_value, scratch);
}

std::string_view normalized_value(std::string_view raw_value, std::string& scratch) {
  if (!needs_normalizing(raw_value)) return raw_value;
  auto normalized = xml::normalize_attribute_value(raw_value);
  if (!normalized) return raw_value;
  scratch = std::move(normalized).value();
  return scratch;
}

std::optional<std::string> attr(const xml::Event& tag, std::string_view name) {
  std::string scratch;
  const auto value = attr_view(tag, name, scratch);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::optional<std::uint32_t> parse_u32_value(std::string_view value) { return text::parse_unsigned_decimal(value); }

std::uint32_t style_attr(const xml::Event& tag, std::string_view name) {
  std::string scratch;
  const auto value = attr_view(tag, name, scratch);
  if (!value) return 0;
  return parse_u32_value(*value).value_or(kUnreadableStyle);
}

std::optional<std::uint32_t> row_style(const xml::Event& row) {
  std::string scratch;
  const auto custom = attr_view(row, "customFormat", scratch);
  if (!custom || (*custom != "1" && *custom != "true")) return std::nullopt;
  return style_attr(row, "s");
}

bool row_has_settings(const xml::Event& row) {
  static constexpr std::array<std::string_view, 9> kSettings = {
      "hidden", "outlineLevel", "collapsed", "customHeight", "ht", "customFormat", "s", "thickTop", "thickBot"};
  // One walk over the attributes rather than one lookup per setting: every
  // row of a worksheet is asked.
  auto attributes = row.attributes();
  while (auto item = attributes.next()) {
    if (!item->ok()) continue;
    const std::string_view name = item->value().name;
    for (const auto setting : kSettings) {
      if (name == setting) return true;
    }
  }
  return false;
}

}  // namespace korvane::sheet
