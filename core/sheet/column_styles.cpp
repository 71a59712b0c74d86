/*
 * Keeps one style per column as a map from each range's first column to its last column and style.
 * assign first trims any range that reaches into the new span from before it, then removes or cuts
 * the ranges that start inside the span. Next it inserts the new range and merges it with
 * neighbours that are contiguous and have the same style. The stored ranges stay disjoint, and no
 * two touching ranges share a style. style_of looks up the one range that can hold a column.
 */
#include "sheet/column_styles.h"

namespace korvane {

// Example: 1..10 holds style 1, and assign(4, 6, 2) runs. The range 1..10 is cut to 1..3 and its
// tail 7..10 is re-added. Then 4..6 is placed, and neither neighbour merges because their styles
// differ.
void ColumnStyles::assign(std::uint32_t first, std::uint32_t last, std::uint32_t style) {
  // A range that starts before `first` and reaches into it keeps its head.
  auto next = ranges_.lower_bound(first);
  if (next != ranges_.begin()) {
    auto before = std::prev(next);
    if (before->second.last >= first) {
      const ColumnStyleRange old = before->second;
      // before starts below first, so first is at least 1 here and first - 1 cannot wrap.
      before->second.last = first - 1;
      // old.last > last means last is below the type's maximum, so last + 1 cannot wrap.
      if (old.last > last) ranges_.emplace(last + 1, ColumnStyleRange{old.last, old.style});
      // Looked up again so that `next` points at the first entry at or after first, which is the
      // tail just placed when there is one. The hint for the final insert needs this position.
      next = ranges_.lower_bound(first);
    }
  }
  // Ranges that start inside first..last lose what they cover; a tail
  // reaching past `last` survives.
  while (next != ranges_.end() && next->first <= last) {
    const ColumnStyleRange old = next->second;
    next = ranges_.erase(next);
    // The surviving tail starts at last + 1, just before `next`. The loop then stops on it,
    // because it starts past last.
    if (old.last > last) next = ranges_.emplace_hint(next, last + 1, ColumnStyleRange{old.last, old.style});
  }
  auto placed = ranges_.emplace_hint(next, first, ColumnStyleRange{last, style});
  // Merging on both sides fills holes. Ranges 1..3 and 5..7 of style 1, plus assign(4, 4, 1),
  // become 1..7.
  placed = merge_with_previous(placed);
  const auto after = std::next(placed);
  if (after != ranges_.end()) merge_with_previous(after);
}

ColumnStyles::Ranges::iterator ColumnStyles::merge_with_previous(Ranges::iterator range) {
  if (range == ranges_.begin()) return range;
  const auto before = std::prev(range);
  // Only a range that ends exactly one column before this one starts, with the same style, merges.
  if (before->second.style != range->second.style || before->second.last + 1 != range->first) return range;
  before->second.last = range->second.last;
  ranges_.erase(range);
  return before;
}

std::optional<std::uint32_t> ColumnStyles::style_of(std::uint32_t column) const {
  // upper_bound finds the first range starting after the column. The range before it starts at or
  // before the column, and it holds the column only if its last reaches it.
  auto range = ranges_.upper_bound(column);
  if (range == ranges_.begin()) return std::nullopt;
  --range;
  if (range->second.last < column) return std::nullopt;
  return range->second.style;
}

}  // namespace korvane
