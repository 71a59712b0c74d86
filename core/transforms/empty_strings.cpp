#include "transforms/reductions.h"

namespace korvane::transforms {

// Every worksheet is rewritten, whether or not the scan saw such a cell:
// which cells go is the rewrite's decision, cell by cell. A worksheet with
// a cell or row without a usable reference is left alone: its cells take
// their places from the ones before them, so no cell of it may go.
Result<std::vector<Edit>> EmptyStrings::plan(const PlanContext& context) const {
  std::vector<Edit> edits;
  for (const auto& [part, scan] : context.sheets) {
    if (has_unreferenced(scan)) continue;
    SheetOp op;
    op.drop_empty_strings = true;
    edits.push_back({part, Edit::Sheet{std::move(op)}});
  }
  return edits;
}

}  // namespace korvane::transforms
