// Whether a content-less cell shows exactly what its row or column would
// give it anyway, so that dropping the cell changes nothing on screen, and
// whether it is protected as they would protect it.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "styles/format_set.h"
#include "styles/invisible_formats.h"

namespace korvane::sheet {

// cell_style: the cell's format index, 4294967295 when its style attribute
// is unreadable (never matches). A styled row gives its style to its cells;
// a column with a style gives that; with neither, the cell inherits
// `unstyled`: format 0 where it shows as a position that nothing styles,
// else 4294967295, which no cell matches. When both row and column are
// styled, the cell must match both. Two formats that are both in
// `invisible` (formats that draw nothing) count as alike.
bool blank_matches_inherited(std::uint32_t cell_style, bool row_styled, std::uint32_t row_style,
                             bool column_styled, std::uint32_t column_style,
                             const styles::FormatSet& invisible, std::uint32_t unstyled = 0);

// Whether the cell's format protects it as what it inherits (the same row
// and column sides as above) would. `protections`: the protection codes of
// the formats that some reader protects otherwise than a plain cell
// (styles::cell_protections); a format left out protects as a plain cell.
// Where some format protects otherwise, an unreadable format on either side
// (4294967295: a style that does not read, a row that one reader styles and
// another does not) never matches: a reader may take it for any format.
// Nor does a format of code styles::kUnsureProtection match another format.
// `unstyled`: what a cell with neither inherits, as above; where it is
// 4294967295 no cell there matches.
bool protection_matches_inherited(std::uint32_t cell_style, bool row_styled, std::uint32_t row_style,
                                  bool column_styled, std::uint32_t column_style,
                                  const std::map<std::uint32_t, std::uint8_t>& protections,
                                  std::uint32_t unstyled = 0);

}  // namespace korvane::sheet
