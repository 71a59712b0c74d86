// The facts that the worksheet scan gathers for one worksheet.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace korvane {

// Last row and last column of a worksheet area; 0 means nothing on that axis.
// Only ever widened.
struct Extent {
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  void widen(std::uint32_t row, std::uint32_t col) {
    if (row > last_row) last_row = row;
    if (col > last_col) last_col = col;
  }
  friend bool operator==(const Extent&, const Extent&) = default;
};

struct SheetScan {
  // Cells that the used-range reductions must keep (formula refs, merges,
  // tables and the like).
  Extent anchored_extent;
  // Set when the worksheet has a tablePart element; cleared only when every
  // table of the worksheet was found and folded into anchored_extent.
  bool tables_unresolved = false;
};

// Worksheet part name (as stored) to its facts.
using SheetScans = std::map<std::string, SheetScan>;

}  // namespace korvane
