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

bool matches_inherited(std::uint32_t style, bool row_styled, std::uint32_t row_style, ColumnStyle column,
                       const styles::FormatSet& invisible) {
  return blank_matches_inherited(style, row_styled, row_style, column.found, column.style, invisible);
}

const styles::FormatSet& invisible_set(const SheetOp& op) {
  if (op.empty_cells && op.empty_cells->kind == EmptyCellRule::Kind::Invisible) return op.empty_cells->invisible;
  return kNoFormats;
}

// Whether dropping an empty cell would change more than its own paint: it
// draws nothing over a row or column format that paints, which would show
// through once it is gone.
bool keeps_look_under_all(const EmptyCellRule& rule, std::uint32_t style, bool row_styled, std::uint32_t row_style,
                          ColumnStyle column) {
  if (!rule.invisible.contains(style)) return false;
  return (row_styled && !rule.invisible.contains(row_style)) ||
         (column.found && !rule.invisible.contains(column.style));
}

// Whether the cell is protected as what it inherits would be: always where
// the sheet is not protected, since only there protection does anything.
bool protected_as_inherited(const SheetOp& op, const SheetScan& scan, std::uint32_t style, bool row_styled,
                            std::uint32_t row_style, ColumnStyle column) {
  return !scan.protected_sheet ||
         protection_matches_inherited(style, row_styled, row_style, column.found, column.style, op.roles.protections);
}

bool past_limits(const SheetOp& op, std::uint32_t column, std::uint32_t row) {
  return (op.last_col && column > *op.last_col) || (op.last_row && row > *op.last_row);
}

}  // namespace

bool row_may_go(const SheetOp& op, const SheetScan& scan, const xml::Event& row) {
  if (has_unreferenced(scan)) return false;
  const auto number = attr(row, "r");
  if (!number) return false;
  const auto parsed = text::parse_unsigned_decimal(*number);
  if (!parsed || !op.last_row || *parsed <= *op.last_row) return false;
  return !row_has_settings(row);
}

bool cell_may_go(const SheetOp& op, const SheetScan& scan, const CellPlace& place, const CellFacts& cell) {
  const auto [column, row, row_styled, row_style] = place;
  const auto& [style, has_end_tag, content] = cell;
  if (has_unreferenced(scan)) return false;
  if (content.has_content) return false;
  // A cell that centres text across cells carries its neighbour's text,
  // even where its own format is what it inherits.
  if (op.roles.centred.contains(style)) return false;
  const ColumnStyle inherited = column_style(op.hoisted_styles, scan, column);
  // Only a cell whose format is not the one it inherits can differ in its
  // protection; the rules below ask this last.
  const auto protected_alike = [&op, &scan, &inherited, style = style, row_styled = row_styled,
                                 row_style = row_style] {
    return protected_as_inherited(op, scan, style, row_styled, row_style, inherited);
  };
  if (content.has_children && has_end_tag && op.drop_empty_strings) {
    return matches_inherited(style, row_styled, row_style, inherited, invisible_set(op)) && protected_alike();
  }
  const Extent& anchored = scan.anchored_extent;
  if (row <= anchored.last_row && column <= anchored.last_col) return false;
  if (op.empty_cells && !content.has_children &&
      matches_inherited(style, row_styled, row_style, inherited, kNoFormats)) {
    return true;
  }
  if (!past_limits(op, column, row) || !op.empty_cells) return false;
  if (op.empty_cells->kind == EmptyCellRule::Kind::All) {
    return !keeps_look_under_all(*op.empty_cells, style, row_styled, row_style, inherited) && protected_alike();
  }
  return !content.has_children && matches_inherited(style, row_styled, row_style, inherited, invisible_set(op)) &&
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

std::optional<Dimension> dimension_to_write(const SheetOp& op, const SheetScan& scan) {
  if (!op.dimension || has_unreferenced(scan)) return std::nullopt;
  const Extent everything{scan.max_row, scan.max_col};
  Extent kept = scan.content_extent;
  // Cells inside the limits stay unless they repeat what they inherit.
  kept.widen(std::min(op.last_row.value_or(everything.last_row), everything.last_row),
             std::min(op.last_col.value_or(everything.last_col), everything.last_col));
  kept.widen(std::min(scan.anchored_extent.last_row, everything.last_row),
             std::min(scan.anchored_extent.last_col, everything.last_col));

  const bool all = op.empty_cells && op.empty_cells->kind == EmptyCellRule::Kind::All;
  if (!op.empty_cells) kept.widen(everything.last_row, everything.last_col);  // no blank past the limits goes
  if (!all) {
    // Blanks whose look differs stay, and so do empty values past the limits.
    kept.widen(scan.visible_blank_extent.last_row, scan.visible_blank_extent.last_col);
    kept.widen(scan.empty_string_extent.last_row, scan.empty_string_extent.last_col);
  }
  if (op.drop_empty_strings) {
    kept.widen(scan.visible_blank_extent.last_row, scan.visible_blank_extent.last_col);
    // An empty value that matched in the scan is compared here with the
    // rule's formats only; without them, or under a hoisted style, it may not.
    const bool same_formats = op.empty_cells && op.empty_cells->kind == EmptyCellRule::Kind::Invisible;
    if (!same_formats) kept.widen(scan.empty_string_extent.last_row, scan.empty_string_extent.last_col);
  }
  // On a protected sheet a blank that is not exactly what it inherits may
  // stay for its protection, under a hoisted style as under its own.
  const bool protection_keeps = scan.protected_sheet && !op.roles.protections.empty();
  if (protection_keeps) kept.widen(scan.restyled_blank_extent.last_row, scan.restyled_blank_extent.last_col);
  if (!all || op.drop_empty_strings || protection_keeps) {
    // A hoisted style changes what the blanks of its column inherit.
    for (const auto& [column, style] : op.hoisted_styles) {
      const auto tally = scan.column_tallies.find(column);
      if (tally == scan.column_tallies.end()) continue;
      for (const auto& [blank_style, blanks] : tally->second.blank_styles) kept.widen(blanks.last_row, column);
    }
  }
  // Blanks that centre text across cells stay wherever they are; under the
  // All rule so do those that draw nothing under paint (under a hoisted
  // style of their column as under the column's own).
  const EmptyCellRule* rule = all ? &*op.empty_cells : nullptr;
  if (rule) kept.widen(scan.unpainting_blank_extent.last_row, scan.unpainting_blank_extent.last_col);
  if (rule || !op.roles.centred.empty()) {
    for (const auto& [column, tally] : scan.column_tallies) {
      const auto hoisted = op.hoisted_styles.find(column);
      const bool paints = rule && hoisted != op.hoisted_styles.end() && !rule->invisible.contains(hoisted->second);
      for (const auto& [blank_style, blanks] : tally.blank_styles) {
        if (op.roles.centred.contains(blank_style) || (paints && rule->invisible.contains(blank_style))) {
          kept.widen(blanks.last_row, column);
        }
      }
    }
  }
  return Dimension{std::max(op.dimension->last_col, kept.last_col), std::max(op.dimension->last_row, kept.last_row)};
}

bool is_worksheet_dimension(const xml::Event& tag, std::size_t depth_after) {
  const std::size_t depth_inside = tag.kind() == xml::EventKind::StartTag ? 2 : 1;
  return tag.is_start_or_empty_tag() && depth_after == depth_inside && xml::local_name(tag.name()) == "dimension";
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
