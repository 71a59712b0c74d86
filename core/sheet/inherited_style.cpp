#include "sheet/inherited_style.h"

#include "sheet/worksheet_tags.h"

namespace korvane::sheet {
namespace {

bool alike(std::uint32_t cell_style, std::uint32_t inherited, const std::set<std::uint32_t>& invisible) {
  return cell_style == inherited || (invisible.contains(cell_style) && invisible.contains(inherited));
}

}  // namespace

bool blank_matches_inherited(std::uint32_t cell_style, bool row_styled, std::uint32_t row_style,
                             bool column_styled, std::uint32_t column_style,
                             const std::set<std::uint32_t>& invisible) {
  if (cell_style == kUnreadableStyle) return false;
  // Without a row or column style the cell inherits format 0.
  const bool row_side = row_styled || !column_styled;
  if (row_side && !alike(cell_style, row_styled ? row_style : 0, invisible)) return false;
  return !column_styled || alike(cell_style, column_style, invisible);
}

}  // namespace korvane::sheet
