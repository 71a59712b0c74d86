/*
 * Holds the set as sorted runs keyed by their first index, with no two runs overlapping or
 * touching. Insert merges a new index into the runs beside it, and contains looks at the run
 * starting at or before the index.
 */
#include "sheet/index_set.h"

#include <limits>

namespace korvane {

IndexSet::IndexSet(std::initializer_list<std::uint32_t> indexes) {
  for (const std::uint32_t index : indexes) insert(index);
}

bool IndexSet::insert(std::uint32_t index) {
  // The first run that starts after the index, and the one before it.
  auto next = runs_.upper_bound(index);
  // The max guard keeps index + 1 from wrapping to 0 and joining a run that starts at 0.
  const bool joins_next = next != runs_.end() && index != std::numeric_limits<std::uint32_t>::max() &&
                          next->first == index + 1;
  if (next != runs_.begin()) {
    const auto before = std::prev(next);
    if (index <= before->second) return false;
    if (before->second + 1 == index) {
      // Filling a gap joins both runs: {1,1} and {3,3} plus 2 give {1,3}.
      before->second = joins_next ? next->second : index;
      if (joins_next) runs_.erase(next);
      ++size_;
      return true;
    }
  }
  const std::uint32_t last = joins_next ? next->second : index;
  // A run's key is its first index, so growing the next run downward erases it and inserts it
  // again under the new key.
  if (joins_next) next = runs_.erase(next);
  runs_.emplace_hint(next, index, last);
  ++size_;
  return true;
}

bool IndexSet::contains(std::uint32_t index) const {
  auto next = runs_.upper_bound(index);
  if (next == runs_.begin()) return false;
  return index <= std::prev(next)->second;
}

}  // namespace korvane
