// Where each conditionalFormatting element of a worksheet applies, so that
// a merge can tell whether moving one element's rule ahead of another
// changes which of them a cell shows.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sheet/merged_conditional_format.h"

namespace korvane {

// The ranges of a worksheet's conditionalFormatting elements, by their
// number in document order, read as widely as any reader could take them:
// cells and ranges of cells, whole columns (B:D) and whole rows (2:5) as
// such, and any other reference (a sheet name, a stray colon, a cell off
// the grid) as the whole worksheet. Overlap answers may therefore say yes
// where a reader sees none, never the other way.
class CfAreas {
 public:
  // Adds the next element's sqref text.
  void add(std::string_view sqref);
  // The number of elements added.
  std::size_t size() const { return ends_.size(); }
  // Whether elements `a` and `b` (both added) share a cell. Takes the
  // product of their rectangle counts in steps.
  bool overlap(std::uint32_t a, std::uint32_t b) const;
  std::size_t rectangle_count(std::uint32_t element) const { return ends_[element] - begin_of(element); }
  // What the element added last holds beyond the object itself.
  std::uint64_t last_held_bytes() const;
  friend bool operator==(const CfAreas&, const CfAreas&) = default;

 private:
  std::size_t begin_of(std::uint32_t element) const { return element == 0 ? 0 : ends_[element - 1]; }
  std::vector<std::size_t> ends_;  // one past each element's last rectangle
  std::vector<sheet::CellRectangle> rectangles_;
};

}  // namespace korvane
