// Whether readers agree on which col element gives each column its look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "sheet/cell_refs.h"

namespace korvane::sheet {

// The columns that a worksheet's col elements cover, met in document order,
// kept as disjoint ranges so that a definition costs the same however wide
// it is.
//
// Readers take the same col elements differently as soon as two cover one
// column (some keep the first definition of a column, others let a later
// one override it), a col starts at column 0 (some ignore it, others start
// it at A) or its bounds are not both numbers (some ignore it, others take
// the bound that reads for both). Where they differ, what a column shows and
// what its cells inherit is a guess.
class ColumnDefinitions {
 public:
  // Notes the next col element by its span (column_span; absent when its
  // bounds do not read). False when readers may take it differently, as
  // above; a col whose min passes its max covers no column for any of them.
  bool note(std::optional<ColumnSpan> span);

  std::size_t range_count() const { return covered_.size(); }

 private:
  bool overlaps(std::uint32_t first, std::uint32_t last) const;
  void cover(std::uint32_t first, std::uint32_t last);

  std::map<std::uint32_t, std::uint32_t> covered_;  // first column of a range to its last
};

}  // namespace korvane::sheet
