// Cell formats that draw nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "styles/format_set.h"
#include "support/xml/xml_event.h"

namespace korvane::styles {

// The indexes (positions in cellXfs) of the cell formats of a styles part
// that draw nothing on an empty cell: no fill pattern or gradient, no
// border line and no centring across the selection (which draws the text
// of the cell beside it), neither their own nor from the cell style they
// are based on. One reader fills a cell solid white where its format's own
// fill is a pattern fill without a type or colour, and the cells that a
// worksheet does not write where the Normal cell style's fill is: a format
// counts only where that reader paints its cells as those cells. Fonts,
// number formats and other alignment are not looked at, as they show only
// with content. Never fails: a part that is not well-formed XML gives the
// empty set, and an id that points nowhere makes its format count as
// visible.
FormatSet invisible_cell_formats(std::string_view styles_xml);

// The indexes of the cell formats that centre text across the selection
// (horizontal alignment "centerContinuous"), their own or that of the cell
// style they are based on: an empty cell of such a format carries the text
// of the cell beside it. The empty set for a part that is not well-formed.
FormatSet centred_cell_formats(std::string_view styles_xml);

// The cell formats whose cells some reader protects otherwise than a plain
// cell (locked, formula shown) on a protected sheet, each with a code that
// two formats share exactly when every reader protects their cells alike;
// a format left out protects as a plain cell. Readers disagree on whether
// a format's own protection or that of the cell style it is based on
// counts (applyProtection and a missing protection child are read in more
// than one way), and the code covers each reading. A format whose locked,
// hidden or applyProtection that counts is not a sure flag
// (typed::read_flag) has the code kUnsureProtection. The empty map for a
// part that is not well-formed.
std::map<std::uint32_t, std::uint8_t> cell_protections(std::string_view styles_xml);

// The protection code of a format that readers may protect either way: its
// cells protect alike only with cells of the very same format.
inline constexpr std::uint8_t kUnsureProtection = 0xFF;

// The value of the attribute of a styles-part tag whose qualified name is
// exactly `name`, read as every worksheet attribute is (see xml::attr).
std::optional<std::string> style_part_attr(const xml::Event& tag, std::string_view name);

}  // namespace korvane::styles
