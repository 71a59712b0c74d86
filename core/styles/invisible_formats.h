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

// How format 0 stands to a position that no cell, row or column styles.
// Readers show such a position in the format of the Normal cell style (the
// last cellStyle with builtinId "0"), plainly where there is none, not in
// format 0: a cell of format 0 (or without a format) looks like nothing
// written only where the two agree.
struct Format0AsUnwritten {
  // Format 0 draws on an empty cell what such a position shows, for every
  // reader: both draw nothing (painted alike by the reader that fills
  // typeless patterns white), or format 0 is based on the Normal style's
  // format with its very fill, border and centring.
  bool draws_alike = false;
  // Every reading of format 0's protection is that of such a position.
  bool protects_alike = false;
  // Such a position draws nothing: no fill, border or centring across,
  // bar the white that one reader fills a typeless pattern with.
  bool unstyled_draws_nothing = false;
  friend bool operator==(const Format0AsUnwritten&, const Format0AsUnwritten&) = default;
};

// Where it cannot be told which format is the Normal style's (its xfId is
// missing or does not read, it points nowhere, or a builtinId spelled
// otherwise may read as 0 and name another), each answer holds only as
// far as it holds for each. None holds for a part that is not well-formed
// or has no cell formats.
Format0AsUnwritten format0_as_unwritten(std::string_view styles_xml);

// The protection code of a format that readers may protect either way: its
// cells protect alike only with cells of the very same format.
inline constexpr std::uint8_t kUnsureProtection = 0xFF;

// The value of the attribute of a styles-part tag whose qualified name is
// exactly `name`, read as every worksheet attribute is (see xml::attr).
std::optional<std::string> style_part_attr(const xml::Event& tag, std::string_view name);

}  // namespace korvane::styles
