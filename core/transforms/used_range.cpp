#include "transforms/used_range.h"

#include <algorithm>

#include "sheet/cell_refs.h"
#include "sheet/column_width.h"
#include "sheet/worksheet_tags.h"
#include "support/saturating.h"
#include "transforms/cell_roles.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

namespace used_range {

namespace {

constexpr std::uint64_t kBytesPerBlankCell = 22;

std::uint32_t past(std::uint32_t current, std::uint32_t keep) { return current > keep ? current - keep : 0; }

// A column whose every row, 1 to 1,048,576, holds a cell of one style gets
// that style in its definitions; its content-less cells then inherit it and
// can go. A row without such a cell would take the style on: a repeated
// cell, or one in row 0, does not stand for a missing row.
std::map<std::uint32_t, std::uint32_t> hoisted_styles(const SheetScan& scan) {
  std::map<std::uint32_t, std::uint32_t> hoisted;
  if (!sheet::default_width_is_sure(scan)) return hoisted;
  for (const auto& [column, tally] : scan.column_tallies) {
    if (tally.first_style_rows != sheet::kMaxRow) continue;
    const std::uint32_t style = tally.first_style;
    if (style == sheet::kUnreadableStyle || !tally.blank_styles.contains(style)) continue;
    if (style_of_column(scan, column) == style) continue;
    hoisted[column] = style;
  }
  return hoisted;
}

// The last row of the column's content-less cells that stay under the
// Invisible rule: those that do not look like what they will inherit.
std::uint32_t last_visible_blank_row(const ColumnTally& tally, std::optional<std::uint32_t> hoisted) {
  if (!hoisted) return tally.last_visible_blank_row;
  std::uint32_t last = 0;
  for (const auto& [style, blanks] : tally.blank_styles) {
    if (style != *hoisted) last = std::max(last, blanks.last_row);
  }
  return last;
}

}  // namespace

SheetFigures figures_of(const SheetScan& scan) {
  SheetFigures figures;
  figures.keep.widen(scan.content_extent.last_row, scan.content_extent.last_col);
  figures.keep.widen(scan.anchored_extent.last_row, scan.anchored_extent.last_col);
  figures.current.widen(scan.dimension_extent.last_row, scan.dimension_extent.last_col);
  figures.current.widen(scan.max_row, scan.max_col);
  figures.rows = past(figures.current.last_row, figures.keep.last_row);
  figures.cols = past(figures.current.last_col, figures.keep.last_col);
  figures.hoisted = hoisted_styles(scan);
  return figures;
}

bool trimmable(const SheetScan& scan) { return !scan.tables_unresolved && !has_unreferenced(scan); }

Dimension planned_extent(const SheetScan& scan, const SheetFigures& figures, const EmptyCellRule& rule,
                         bool empty_strings_stay) {
  std::uint32_t row = std::max(figures.keep.last_row, scan.last_settings_row);
  std::uint32_t col = figures.keep.last_col;
  if (rule.kind == EmptyCellRule::Kind::Invisible) {
    for (const auto& [column, tally] : scan.column_tallies) {
      const auto hoisted = figures.hoisted.find(column);
      std::uint32_t last = last_visible_blank_row(
          tally, hoisted == figures.hoisted.end() ? std::nullopt : std::optional(hoisted->second));
      if (empty_strings_stay) last = std::max(last, tally.last_empty_string_row);
      row = std::max(row, last);
      if (last > 0) col = std::max(col, column);
    }
  }
  if (!figures.cuts_rows()) row = figures.current.last_row;
  if (!figures.cuts_cols()) col = figures.current.last_col;
  return {col, row};
}

std::vector<Edit> plan_sheets(const SheetScans& sheets, const EmptyCellRule& rule, const CellRoles& roles) {
  std::vector<Edit> edits;
  for (const auto& [part, scan] : sheets) {
    if (!trimmable(scan)) continue;
    SheetFigures figures = figures_of(scan);
    if (!figures.cuts_rows() && !figures.cuts_cols() && scan.blank_cells == 0) continue;
    SheetOp op;
    op.empty_cells = rule;
    op.roles = roles;
    if (figures.cuts_rows()) op.last_row = figures.keep.last_row;
    if (figures.cuts_cols()) op.last_col = figures.keep.last_col;
    op.dimension = planned_extent(scan, figures, rule, true);
    op.dimension_if_strings_dropped = planned_extent(scan, figures, rule, false);
    op.hoisted_styles = std::move(figures.hoisted);
    edits.push_back({part, Edit::Sheet{std::move(op)}});
  }
  return edits;
}

std::uint64_t estimate(const SheetScans& sheets, std::uint64_t divisor) {
  std::uint64_t total = 0;
  for (const auto& [part, scan] : sheets) {
    if (!trimmable(scan)) continue;
    const std::uint64_t bytes = saturating_mul(scan.blank_cells, kBytesPerBlankCell);
    total = saturating_add(total, bytes / divisor);
  }
  return total;
}

}  // namespace used_range

Result<std::vector<Edit>> UsedRange::plan(const PlanContext& context) const {
  if (context.invisible.empty()) return std::vector<Edit>{};
  return used_range::plan_sheets(context.sheets, {EmptyCellRule::Kind::Invisible, context.invisible},
                                 cell_roles(context.parts));
}

std::uint64_t UsedRange::estimated_rewrite_savings(const PlanContext& context, const std::vector<Edit>& edits) const {
  return edits.empty() ? 0 : used_range::estimate(context.sheets, 40);
}

Result<std::vector<Edit>> UsedRangeAggressive::plan(const PlanContext& context) const {
  // Paint goes, but not what an empty cell keeps of the look around it: an
  // unpainted cell over a painted row or column, text centred across it.
  return used_range::plan_sheets(context.sheets, {EmptyCellRule::Kind::All, context.invisible},
                                 cell_roles(context.parts));
}

std::uint64_t UsedRangeAggressive::estimated_rewrite_savings(const PlanContext& context,
                                                             const std::vector<Edit>& edits) const {
  return edits.empty() ? 0 : used_range::estimate(context.sheets, 20);
}

}  // namespace korvane::transforms
