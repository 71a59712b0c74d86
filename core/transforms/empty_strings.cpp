#include "transforms/cell_roles.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

// Which cells go is the rewrite's decision, cell by cell; a worksheet
// where the scan saw no blank cell holding a value has nothing to give, and
// is left out so that the savings of the other reductions are not shared
// with this one. A worksheet with a cell or row without a usable reference
// is left alone too: its cells take their places from the ones before them,
// so no cell of it may go. Cells that centre text across cells, or that a
// protected sheet protects otherwise than their row or column, stay.
Result<std::vector<Edit>> EmptyStrings::plan(const PlanContext& context) const {
  std::vector<Edit> edits;
  const CellRoles roles = context.sheets.empty() ? CellRoles{} : cell_roles(context.parts);
  for (const auto& [part, scan] : context.sheets) {
    if (scan.empty_value_cells == 0 || has_unreferenced(scan)) continue;
    SheetOp op;
    op.drop_empty_strings = true;
    op.roles = roles;
    edits.push_back({part, Edit::Sheet{std::move(op)}});
  }
  return edits;
}

}  // namespace korvane::transforms
