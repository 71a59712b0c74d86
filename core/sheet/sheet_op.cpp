/*
 * Folds one reduction's worksheet operation into another. Bounds take the larger value, flags and
 * roles combine, and for most optional fields the value already set is kept.
 */
#include "sheet/sheet_op.h"

namespace korvane {

namespace {
// When neither is present the result is nullopt; when only one is present, that one is returned.
std::optional<std::uint32_t> larger(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
  if (a && b) return std::max(*a, *b);
  return a ? a : b;
}
}  // namespace

void SheetOp::merge(SheetOp other) {
  last_row = larger(last_row, other.last_row);
  last_col = larger(last_col, other.last_col);

  const bool self_all = empty_cells && empty_cells->kind == EmptyCellRule::Kind::All;
  const bool other_all = other.empty_cells && other.empty_cells->kind == EmptyCellRule::Kind::All;
  // The All rule wins, with what it keeps (unpainted cells).
  if (other_all && !self_all) {
    empty_cells = std::move(other.empty_cells);
  } else if (!empty_cells) {
    empty_cells = std::move(other.empty_cells);
  }

  if (!merged_formats) merged_formats = std::move(other.merged_formats);
  if (!dimension) dimension = other.dimension;
  if (!dimension_if_strings_dropped) dimension_if_strings_dropped = other.dimension_if_strings_dropped;

  // On a column that both sides hoist, other's style replaces this one's.
  for (const auto& [column, style] : other.hoisted_styles) hoisted_styles[column] = style;
  drop_empty_strings = drop_empty_strings || other.drop_empty_strings;
  roles.centred.merge(other.roles.centred);
  // std::map::merge moves only the formats this side lacks, so for a format on both sides this
  // side's code stays.
  roles.protections.merge(other.roles.protections);
  // An operation planned without the styles knows nothing against format 0.
  roles.format0.draws_alike = roles.format0.draws_alike && other.roles.format0.draws_alike;
  roles.format0.protects_alike = roles.format0.protects_alike && other.roles.format0.protects_alike;
  roles.format0.unstyled_draws_nothing =
      roles.format0.unstyled_draws_nothing && other.roles.format0.unstyled_draws_nothing;

  // This runs last so that a flag taken from other still picks the smaller dimension: this side's
  // {4, 10} with its {3, 8} becomes {3, 8} once other drops empty strings.
  if (drop_empty_strings && dimension_if_strings_dropped) dimension = dimension_if_strings_dropped;
}

}  // namespace korvane
