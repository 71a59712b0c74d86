/*
 * Turns row, cell and sheetProtection tag attributes into style indexes and yes/no answers. A
 * missing style reads 0 and a doubtful one reads kUnreadableStyle. The tag wrappers fetch each
 * attribute with attr_view into a local scratch string and pass the resulting view to a pure
 * decider.
 */
#include "sheet/worksheet_tags.h"

#include <array>
#include <string>

#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {

std::uint32_t style_value(std::optional<std::string_view> value) {
  // For example, "+7" reads 7, while "7.0" or "" read kUnreadableStyle.
  return value ? typed::read_number(*value).value_or(kUnreadableStyle) : 0;
}

std::uint32_t style_attr(const xml::Event& tag, std::string_view name) {
  std::string scratch;
  return style_value(xml::attr_view(tag, name, scratch));
}

std::optional<std::uint32_t> row_style_of(std::optional<std::string_view> custom_format,
                                          std::optional<std::string_view> style) {
  if (!custom_format) return std::nullopt;
  switch (typed::read_flag(*custom_format)) {
    case typed::Flag::False:
      return std::nullopt;
    case typed::Flag::True:
      return style_value(style);
    case typed::Flag::Unsure:
      break;
  }
  // Only the Unsure flag falls through to here.
  return kUnreadableStyle;
}

std::optional<std::uint32_t> row_style(const xml::Event& row) {
  std::string custom_scratch;
  std::string style_scratch;
  return row_style_of(xml::attr_view(row, "customFormat", custom_scratch), xml::attr_view(row, "s", style_scratch));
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
    // Attributes that fail ok() are skipped. Names match whole, so "x:ht" or "hiddenx" count as
    // nothing.
    if (item->ok() && is_row_setting(item->value().name)) return true;
  }
  return false;
}

bool protects_sheet(const xml::Event& sheet_protection) {
  std::string scratch;
  const auto value = xml::attr_view(sheet_protection, "sheet", scratch);
  // Only these two exact spellings mean off, so " 0 " or "" protect.
  return value && *value != "0" && *value != "false";
}

}  // namespace korvane::sheet
