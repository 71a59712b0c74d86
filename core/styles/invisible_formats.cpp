#include "styles/invisible_formats.h"

namespace korvane::styles {

// No format is known to be invisible yet: every reduction that would rely
// on it keeps such cells.
std::set<std::uint32_t> invisible_cell_formats(std::string_view) { return {}; }

}  // namespace korvane::styles
