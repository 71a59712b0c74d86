// The used-range reductions: trim a worksheet's cells and rows past the area
// that must stay (its content and its anchored ranges), hoist the style that
// fills a whole column into the column definitions, and plan the dimension
// the trimmed worksheet ends with. UsedRange drops only content-less cells
// that look like what they inherit; UsedRangeAggressive drops every
// content-less cell past the kept area, and with it its paint, except those
// whose going would change more: an unpainted cell over a painted row or
// column. Under both, a cell that centres text across cells stays, and so
// does one whose protection differs from its row's or column's on a
// protected sheet.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sheet/sheet_scan.h"
#include "transforms/plan_types.h"

namespace korvane::transforms::used_range {

// Rows past the kept area needed before rows are cut, and columns before
// columns are cut; fewer are not worth a rewrite.
inline constexpr std::uint32_t kMinRowsCut = 16;
inline constexpr std::uint32_t kMinColsCut = 4;

// What planning reads off one worksheet's scan.
struct SheetFigures {
  Extent keep;     // content and anchored ranges: never trimmed
  Extent current;  // dimension and every row and cell seen
  std::uint32_t rows = 0;  // current past keep, 0 when not past
  std::uint32_t cols = 0;
  // Column to the style that its content-less cells mostly carry, for
  // columns with a cell in every row whose definitions do not already
  // give them that style.
  std::map<std::uint32_t, std::uint32_t> hoisted;

  bool cuts_rows() const { return rows >= kMinRowsCut; }
  bool cuts_cols() const { return cols >= kMinColsCut; }
};

SheetFigures figures_of(const SheetScan& scan);

// Whether a worksheet can be trimmed at all: every table was folded into its
// anchored area and every cell and row had a usable reference (a cell
// without one takes its place from the one before it, so dropping an
// earlier cell would move it).
bool trimmable(const SheetScan& scan);

// One Sheet edit per trimmable worksheet that has something to drop, in
// part-name order. `rule` and `roles` go into every edit. Never fails.
std::vector<Edit> plan_sheets(const SheetScans& sheets, const EmptyCellRule& rule, const CellRoles& roles = {});

// The last column and row of the trimmed worksheet's dimension: the kept
// area, rows with settings and, under an Invisible rule, the content-less
// cells that stay (cells holding only an empty string when
// `empty_strings_stay`). An axis that is not cut keeps its current reach.
Dimension planned_extent(const SheetScan& scan, const SheetFigures& figures, const EmptyCellRule& rule,
                         bool empty_strings_stay);

// Bytes expected from dropping the content-less cells of every trimmable
// worksheet: 22 bytes a cell, divided by `divisor`, summed (saturating).
std::uint64_t estimate(const SheetScans& sheets, std::uint64_t divisor);

}  // namespace korvane::transforms::used_range
