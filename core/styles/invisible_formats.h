// Cell formats that draw nothing.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>

namespace korvane::styles {

// The indexes of the cell formats of a styles part that render nothing.
// Never fails: an unreadable part gives the empty set.
std::set<std::uint32_t> invisible_cell_formats(std::string_view styles_xml);

}  // namespace korvane::styles
