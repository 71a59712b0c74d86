#include "sheet/cell_decisions.h"

#include <algorithm>
#include <set>
#include <string>

#include "sheet/cell_refs.h"
#include "sheet/inherited_style.h"
#include "sheet/tag_edit.h"
#include "sheet/worksheet_tags.h"
#include "support/text.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"

namespace korvane::sheet {
namespace {

const styles::FormatSet kNoFormats;

// What a cell inherits in a row and column without a style, for its look
// and for its protection: format 0 where it shows as such a position,
// else a format that no cell matches.
std::uint32_t unstyled_look(const SheetOp& op) { return op.roles.format0.draws_alike ? 0 : kUnreadableStyle; }
std::uint32_t unstyled_protection(const SheetOp& op) {
  return op.roles.format0.protects_alike ? 0 : kUnreadableStyle;
}

bool matches_inherited(const SheetOp& op, std::uint32_t style, bool row_styled, std::uint32_t row_style,
                       ColumnStyle column, const styles::FormatSet& invisible) {
  return blank_matches_inherited(style, row_styled, row_style, column.found, column.style, invisible,
                                 unstyled_look(op));
}

const styles::FormatSet& invisible_set(const SheetOp& op) {
  if (op.empty_cells && op.empty_cells->kind == EmptyCellRule::Kind::Invisible) return op.empty_cells->invisible;
  return kNoFormats;
}

// Whether dropping an empty cell would change more than its own paint: it
// draws nothing over a row or column format that paints, which would show
// through once it is gone. Where a position that nothing styles paints,
// every cell there stays, as which of them draw nothing is not known.
bool keeps_look_under_all(const SheetOp& op, std::uint32_t style, bool row_styled, std::uint32_t row_style,
                          ColumnStyle column) {
  if (!row_styled && !column.found && !op.roles.format0.unstyled_draws_nothing) return true;
  const EmptyCellRule& rule = *op.empty_cells;
  if (!rule.invisible.contains(style)) return false;
  return (row_styled && !rule.invisible.contains(row_style)) ||
         (column.found && !rule.invisible.contains(column.style));
}

// Whether the cell is protected as what it inherits would be: always where
// the sheet is not protected, since only there protection does anything.
bool protected_as_inherited(const SheetOp& op, const SheetScan& scan, std::uint32_t style, bool row_styled,
                            std::uint32_t row_style, ColumnStyle column) {
  return !scan.protected_sheet || protection_matches_inherited(style, row_styled, row_style, column.found,
                                                               column.style, op.roles.protections,
                                                               unstyled_protection(op));
}

// Whether the cell may carry the text of the cell beside it: its format
// centres across cells, or does not read where some format does, since a
// reader may take it for that format.
bool may_centre(const CellRoles& roles, std::uint32_t style) {
  return roles.centred.contains(style) || (style == kUnreadableStyle && !roles.centred.empty());
}

// The blank that keeps the worksheet's reach over the columns, on which
// LibreOffice's paint of a row's format past its last cell rests.
bool holds_row_paint_reach(const SheetScan& scan, std::uint32_t column, std::uint32_t row) {
  return scan.row_paint_reach && scan.row_paint_reach->last_col == column && scan.row_paint_reach->last_row == row;
}

bool past_limits(const SheetOp& op, std::uint32_t column, std::uint32_t row) {
  return (op.last_col && column > *op.last_col) || (op.last_row && row > *op.last_row);
}

}  // namespace

bool row_may_go(const SheetOp& op, const SheetScan& scan, const xml::Event& row) {
  if (has_unreferenced(scan)) return false;
  return row_may_go(op, scan, read_row_tag(row));
}

bool row_may_go(const SheetOp& op, const SheetScan& scan, const RowTag& row) {
  if (has_unreferenced(scan) || !row.number || !op.last_row || *row.number <= *op.last_row) return false;
  return !row.has_settings && !scan.rows_hidden_by_default;
}

bool cell_may_go(const SheetOp& op, const SheetScan& scan, const CellPlace& place, const CellFacts& cell) {
  const auto [column, row, row_styled, row_style] = place;
  const auto& [style, has_end_tag, content] = cell;
  if (has_unreferenced(scan)) return false;
  if (content.has_content || holds_row_paint_reach(scan, column, row)) return false;
  // A cell that centres text across cells carries its neighbour's text,
  // even where its own format is what it inherits.
  if (may_centre(op.roles, style)) return false;
  const ColumnStyle inherited = column_style(op.hoisted_styles, scan, column);
  // Only a cell whose format is not the one it inherits can differ in its
  // protection; the rules below ask this last.
  const auto protected_alike = [&op, &scan, &inherited, style = style, row_styled = row_styled,
                                 row_style = row_style] {
    return protected_as_inherited(op, scan, style, row_styled, row_style, inherited);
  };
  if (content.has_children && has_end_tag && op.drop_empty_strings) {
    return matches_inherited(op, style, row_styled, row_style, inherited, invisible_set(op)) && protected_alike();
  }
  const Extent& anchored = scan.anchored_extent;
  if (row <= anchored.last_row && column <= anchored.last_col) return false;
  if (op.empty_cells && !content.has_children &&
      matches_inherited(op, style, row_styled, row_style, inherited, kNoFormats) && protected_alike()) {
    return true;
  }
  if (!past_limits(op, column, row) || !op.empty_cells) return false;
  if (op.empty_cells->kind == EmptyCellRule::Kind::All) {
    return !keeps_look_under_all(op, style, row_styled, row_style, inherited) && protected_alike();
  }
  return !content.has_children && matches_inherited(op, style, row_styled, row_style, inherited, invisible_set(op)) &&
         protected_alike();
}

ColumnStyle column_style(const std::map<std::uint32_t, std::uint32_t>& hoisted_styles, const SheetScan& scan,
                         std::uint32_t column) {
  if (const auto hoisted = hoisted_styles.find(column); hoisted != hoisted_styles.end()) {
    return {true, hoisted->second};
  }
  if (const auto own = style_of_column(scan, column)) return {true, *own};
  return {};
}

namespace {

// The rules that widen the planned dimension to every cell the rewrite may
// keep. Each names where such cells lie (from the scan) and when they stay;
// the dimension is the widest reach of the rules that apply.

void widen(Extent& extent, const Extent& by) { extent.widen(by.last_row, by.last_col); }

// An extent reaches no further than the worksheet's own cells.
Extent clipped(const SheetScan& scan, std::uint32_t last_row, std::uint32_t last_col) {
  return {std::min(last_row, scan.max_row), std::min(last_col, scan.max_col)};
}

bool always(const SheetOp&, const SheetScan&) { return true; }

bool without_empty_cell_rule(const SheetOp& op, const SheetScan&) { return !op.empty_cells; }

bool under_all_rule(const SheetOp& op, const SheetScan&) {
  return op.empty_cells && op.empty_cells->kind == EmptyCellRule::Kind::All;
}

// A blank is judged by its look: past the limits unless every blank there
// goes, and wherever empty values go.
bool look_decides(const SheetOp& op, const SheetScan& scan) {
  return !under_all_rule(op, scan) || op.drop_empty_strings;
}

// On a protected sheet a blank whose format protects otherwise than what it
// inherits stays.
bool protection_decides(const SheetOp& op, const SheetScan& scan) {
  return scan.protected_sheet && !op.roles.protections.empty();
}

bool look_or_protection_decides(const SheetOp& op, const SheetScan& scan) {
  return look_decides(op, scan) || protection_decides(op, scan);
}

Extent content(const SheetOp&, const SheetScan& scan) { return scan.content_extent; }

Extent within_limits(const SheetOp& op, const SheetScan& scan) {
  return clipped(scan, op.last_row.value_or(scan.max_row), op.last_col.value_or(scan.max_col));
}

Extent anchored(const SheetOp&, const SheetScan& scan) {
  return clipped(scan, scan.anchored_extent.last_row, scan.anchored_extent.last_col);
}

Extent everything(const SheetOp&, const SheetScan& scan) { return {scan.max_row, scan.max_col}; }

Extent visible_blanks(const SheetOp&, const SheetScan& scan) { return scan.visible_blank_extent; }

Extent empty_values(const SheetOp&, const SheetScan& scan) { return scan.empty_string_extent; }

Extent restyled_blanks(const SheetOp&, const SheetScan& scan) { return scan.restyled_blank_extent; }

Extent unpainting_blanks(const SheetOp&, const SheetScan& scan) { return scan.unpainting_blank_extent; }

Extent row_paint_reach(const SheetOp&, const SheetScan& scan) { return scan.row_paint_reach.value_or(Extent{}); }

// The blanks of the tallied column whose style passes `stays`.
template <typename Stays>
void widen_to_blanks(Extent& extent, std::uint32_t column, const ColumnTally& tally, Stays stays) {
  for (const auto& [blank_style, blanks] : tally.blank_styles) {
    if (stays(blank_style)) extent.widen(blanks.last_row, column);
  }
}

// A hoisted style changes what every blank of its column inherits.
Extent blanks_under_hoisted_styles(const SheetOp& op, const SheetScan& scan) {
  Extent reach;
  for (const auto& [column, style] : op.hoisted_styles) {
    const auto tally = scan.column_tallies.find(column);
    if (tally == scan.column_tallies.end()) continue;
    widen_to_blanks(reach, column, tally->second, [](std::uint32_t) { return true; });
  }
  return reach;
}

// A cell past the last column has no tally: where such a cell may stay,
// the dimension reaches every cell.
Extent blanks_of_style(const SheetScan& scan, std::uint32_t style) {
  if (scan.max_col > kMaxColumn) return {scan.max_row, scan.max_col};
  Extent reach;
  for (const auto& [column, tally] : scan.column_tallies) {
    widen_to_blanks(reach, column, tally, [style](std::uint32_t blank_style) { return blank_style == style; });
  }
  return reach;
}

// The scan judged blanks of format 0 against format 0; where that is not
// what a position that nothing styles shows, those in such positions stay
// where their look or protection decides.
bool format0_decides(const SheetOp& op, const SheetScan& scan) {
  return (look_decides(op, scan) && !op.roles.format0.draws_alike) ||
         (scan.protected_sheet && !op.roles.format0.protects_alike);
}

Extent format0_blanks(const SheetOp&, const SheetScan& scan) { return blanks_of_style(scan, 0); }

// Where a position that nothing styles paints, no blank there goes.
bool unstyled_paint_decides(const SheetOp& op, const SheetScan& scan) {
  return under_all_rule(op, scan) && !op.roles.format0.unstyled_draws_nothing;
}

Extent centred_blanks(const SheetOp& op, const SheetScan& scan) {
  Extent reach;
  if (op.roles.centred.empty()) return reach;
  for (const auto& [column, tally] : scan.column_tallies) {
    widen_to_blanks(reach, column, tally, [&op](std::uint32_t style) { return may_centre(op.roles, style); });
  }
  return reach;
}

// Blanks that draw nothing in a column whose hoisted style paints: the
// scan judged them under the column's own style.
Extent unpainting_blanks_under_hoisted_paint(const SheetOp& op, const SheetScan& scan) {
  Extent reach;
  if (!op.empty_cells) return reach;
  const auto draws_nothing = [&invisible = op.empty_cells->invisible](std::uint32_t style) {
    return invisible.contains(style);
  };
  for (const auto& [column, style] : op.hoisted_styles) {
    const auto tally = scan.column_tallies.find(column);
    if (tally == scan.column_tallies.end() || draws_nothing(style)) continue;
    widen_to_blanks(reach, column, tally->second, draws_nothing);
  }
  return reach;
}

struct WideningRule {
  bool (*applies)(const SheetOp&, const SheetScan&);
  Extent (*reach)(const SheetOp&, const SheetScan&);
};

// When cells stay, and where they lie. Widening takes the larger bound, so
// the order of the rows does not matter.
constexpr WideningRule kWideningRules[] = {
    {always, content},
    {always, within_limits},  // unless they repeat what they inherit
    {always, anchored},
    {always, centred_blanks},  // they carry the text of the cell beside them
    {always, row_paint_reach},  // how far a row's format paints rests on it
    {without_empty_cell_rule, everything},  // no blank past the limits goes
    {look_decides, visible_blanks},
    {look_decides, empty_values},
    {protection_decides, restyled_blanks},
    {look_or_protection_decides, blanks_under_hoisted_styles},
    // Gone, they would let the paint of their row or column show.
    {under_all_rule, unpainting_blanks},
    {under_all_rule, unpainting_blanks_under_hoisted_paint},
    {format0_decides, format0_blanks},
    {unstyled_paint_decides, everything},
};

}  // namespace

std::optional<Dimension> dimension_to_write(const SheetOp& op, const SheetScan& scan) {
  if (!op.dimension || has_unreferenced(scan)) return std::nullopt;
  Extent kept;
  for (const WideningRule& rule : kWideningRules) {
    if (rule.applies(op, scan)) widen(kept, rule.reach(op, scan));
  }
  return Dimension{std::max(op.dimension->last_col, kept.last_col), std::max(op.dimension->last_row, kept.last_row)};
}

bool is_worksheet_child(const xml::Event& tag, std::size_t depth_after) {
  const std::size_t depth_inside = tag.kind() == xml::EventKind::StartTag ? 2 : 1;
  return tag.is_start_or_empty_tag() && depth_after == depth_inside;
}

bool is_worksheet_dimension(const xml::Event& tag, std::size_t depth_after) {
  return is_worksheet_child(tag, depth_after) && xml::local_name(tag.name()) == "dimension";
}

xml::OwnedEvent planned_dimension(const xml::Event& dimension, std::uint32_t last_col, std::uint32_t last_row) {
  std::string raw(dimension.name());
  auto attributes = dimension.attributes();
  while (auto item = attributes.next()) {
    // A tag whose attributes do not all read cannot be rebuilt faithfully:
    // it stays as it is.
    if (!item->ok()) return xml::OwnedEvent(dimension);
    if (item->value().name == "ref") continue;
    append_raw_attribute(raw, item->value());
  }
  const std::string ref = "A1:" + column_name(std::max(last_col, 1u)) + std::to_string(std::max(last_row, 1u));
  append_attribute(raw, "ref", ref);
  return xml::OwnedEvent(dimension.kind(), std::move(raw));
}

}  // namespace korvane::sheet
