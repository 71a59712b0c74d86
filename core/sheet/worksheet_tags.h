// What a worksheet's row and cell tags say about styles and settings. Pure
// functions that never fail: a missing or unreadable value gives a
// documented default and the caller decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/xml/xml_event.h"

namespace korvane::sheet {

// The style index that stands for a style attribute present but unreadable;
// it never equals a real cell format.
inline constexpr std::uint32_t kUnreadableStyle = 4'294'967'295u;

// A style index as written (normalized): missing, 0; a sure number
// (typed::read_number), its value; anything else, kUnreadableStyle, as
// some reader takes it for another format than another reader does.
std::uint32_t style_value(std::optional<std::string_view> value);
// style_value of the tag's attribute of that name.
std::uint32_t style_attr(const xml::Event& tag, std::string_view name);
// The style that a row gives its cells, from its customFormat and s values
// as written (normalized): absent when customFormat is missing or false
// (typed::read_flag), style_value of s when it is true. When it is Unsure,
// kUnreadableStyle: a row that some reader styles and another does not
// leaves no cell of it matching what it inherits, so none goes.
std::optional<std::uint32_t> row_style_of(std::optional<std::string_view> custom_format,
                                          std::optional<std::string_view> style);
// row_style_of the row tag's customFormat and s.
std::optional<std::uint32_t> row_style(const xml::Event& row);
// Whether the row carries any attribute beyond its number and spans.
bool row_has_settings(const xml::Event& row);
// Whether an attribute of that name is one of those settings.
bool is_row_setting(std::string_view name);
// Whether a sheetProtection tag protects its sheet for some reader. Its
// sheet attribute defaults to false, and many writers put the element on
// every sheet with the other flags only, so a missing sheet, or one written
// exactly "0" or "false", protects nothing. Any other value protects:
// readers disagree on values outside the schema's words (one takes " 0 " or
// "no" as true), and taking a sheet for protected only keeps cells.
bool protects_sheet(const xml::Event& sheet_protection);

}  // namespace korvane::sheet
