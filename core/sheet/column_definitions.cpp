#include "sheet/column_definitions.h"

#include <algorithm>
#include <iterator>

namespace korvane::sheet {

bool ColumnDefinitions::note(std::optional<ColumnSpan> span) {
  if (!span) return false;
  if (span->min > span->max) return true;
  // Column 0, or a start past the last column: not a column of the grid.
  if (span->min == 0 || span->min > kMaxColumn) return false;
  // Past the last column every reader stops at the last column.
  const std::uint32_t last = std::min(span->max, kMaxColumn);
  const bool alone = !overlaps(span->min, last);
  cover(span->min, last);
  return alone;
}

bool ColumnDefinitions::overlaps(std::uint32_t first, std::uint32_t last) const {
  // The range starting at or before `last` that starts last: ranges are
  // disjoint, so only it can reach back into first..last.
  auto after = covered_.upper_bound(last);
  if (after == covered_.begin()) return false;
  return std::prev(after)->second >= first;
}

void ColumnDefinitions::cover(std::uint32_t first, std::uint32_t last) {
  // Ranges that touch or overlap first..last join it, so that neighbouring
  // definitions, the usual case, stay one range.
  auto it = covered_.upper_bound(first);
  if (it != covered_.begin() && std::prev(it)->second + 1 >= first) --it;
  while (it != covered_.end() && it->first <= last + 1) {
    first = std::min(first, it->first);
    last = std::max(last, it->second);
    it = covered_.erase(it);
  }
  covered_.emplace(first, last);
}

}  // namespace korvane::sheet
