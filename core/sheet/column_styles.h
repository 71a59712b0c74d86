// The column styles of a worksheet's col elements, kept as disjoint ranges
// of columns so that a definition costs the same however wide it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace korvane {

// Columns first..last (both included) share one style.
struct ColumnStyleRange {
  std::uint32_t last = 0;
  std::uint32_t style = 0;
  friend bool operator==(const ColumnStyleRange&, const ColumnStyleRange&) = default;
};

class ColumnStyles {
 public:
  // First column of a range to the range; ranges never overlap, and two
  // neighbouring ranges never have the same style.
  using Ranges = std::map<std::uint32_t, ColumnStyleRange>;

  // Gives columns first..last (both included, first <= last) the style,
  // replacing whatever an earlier definition gave any of them.
  void assign(std::uint32_t first, std::uint32_t last, std::uint32_t style);
  // The style of the last definition covering the column; absent when none does.
  std::optional<std::uint32_t> style_of(std::uint32_t column) const {
    if (ranges_.empty()) return std::nullopt;  // most worksheets: asked for every cell
    return find_style(column);
  }

  const Ranges& ranges() const { return ranges_; }
  std::size_t range_count() const { return ranges_.size(); }
  friend bool operator==(const ColumnStyles&, const ColumnStyles&) = default;

 private:
  std::optional<std::uint32_t> find_style(std::uint32_t column) const;
  // Merges the range starting at `first` with an equal-styled neighbour
  // before it, and returns the start of the merged range.
  Ranges::iterator merge_with_previous(Ranges::iterator range);

  Ranges ranges_;
};

}  // namespace korvane
