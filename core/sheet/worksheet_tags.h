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

// Missing: 0; an unsigned decimal: its value; anything else: kUnreadableStyle.
std::uint32_t style_attr(const xml::Event& tag, std::string_view name);
// The row's style when customFormat is exactly "1" or "true", else absent.
std::optional<std::uint32_t> row_style(const xml::Event& row);
// Whether the row carries any attribute beyond its number and spans.
bool row_has_settings(const xml::Event& row);

}  // namespace korvane::sheet
