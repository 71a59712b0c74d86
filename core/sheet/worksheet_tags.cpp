#include "sheet/worksheet_tags.h"

#include <array>
#include <string>

#include "support/text.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {

std::uint32_t style_attr(const xml::Event& tag, std::string_view name) {
  std::string scratch;
  const auto value = xml::attr_view(tag, name, scratch);
  if (!value) return 0;
  return text::parse_unsigned_decimal(*value).value_or(kUnreadableStyle);
}

std::optional<std::uint32_t> row_style(const xml::Event& row) {
  std::string scratch;
  const auto custom = xml::attr_view(row, "customFormat", scratch);
  if (!custom || (*custom != "1" && *custom != "true")) return std::nullopt;
  return style_attr(row, "s");
}

bool is_row_setting(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kSettings = {
      "hidden", "outlineLevel", "collapsed", "customHeight", "ht", "customFormat", "s", "thickTop", "thickBot"};
  for (const auto setting : kSettings) {
    if (name == setting) return true;
  }
  return false;
}

bool row_has_settings(const xml::Event& row) {
  // One walk over the attributes rather than one lookup per setting: every
  // row of a worksheet is asked.
  auto attributes = row.attributes();
  while (auto item = attributes.next()) {
    if (item->ok() && is_row_setting(item->value().name)) return true;
  }
  return false;
}

bool protects_sheet(const xml::Event& sheet_protection) {
  std::string scratch;
  const auto value = xml::attr_view(sheet_protection, "sheet", scratch);
  return value && *value != "0" && *value != "false";
}

}  // namespace korvane::sheet
