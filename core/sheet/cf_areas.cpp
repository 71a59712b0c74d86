/*
 * Turns each sqref token into a grid rectangle and keeps them per conditionalFormatting element.
 * Whole columns and rows stretch across the other axis, and anything unreadable becomes the whole
 * sheet. CfAreas::add appends one element's rectangles and records where they end in ends_, so
 * elements are numbered by the order of add calls. overlap then tests every rectangle of one
 * element against every rectangle of the other.
 */
#include "sheet/cf_areas.h"

#include <algorithm>
#include <optional>

#include "sheet/cell_refs.h"

namespace korvane {
namespace {

using sheet::CellRectangle;
using sheet::kMaxColumn;
using sheet::kMaxRow;

// The fallback area for any token that cannot be read. Fields are first column, last column, first
// row, last row, the order area_of fills them in.
constexpr CellRectangle kWholeSheet{1, kMaxColumn, 1, kMaxRow};

// One end of a reference: a cell, a column alone or a row alone, on the
// grid; 0 on an axis that the piece does not name.
std::optional<sheet::CellRef> reference_end(std::string_view piece) {
  // Dollar signs are dropped, so $B$2 and B2 give the same end.
  std::string plain;
  for (const char c : piece) {
    if (c != '$') plain.push_back(c);
  }
  if (const auto cell = sheet::parse_ref(plain)) {
    // A full cell off the grid is refused, not clipped, so its token widens to the whole sheet.
    return sheet::on_grid(*cell) ? cell : std::nullopt;
  }
  // A column alone: parse_ref of the letters with a row appended.
  if (!plain.empty() && std::all_of(plain.begin(), plain.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    // Only upper-case letters are tried. "B" is read as "B1", and row 0 then marks that no row was
    // named.
    const auto cell = sheet::parse_ref(plain + "1");
    if (cell && sheet::on_grid(*cell)) return sheet::CellRef{cell->col, 0};
    return std::nullopt;
  }
  // A row alone.
  if (!plain.empty() && std::all_of(plain.begin(), plain.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // "5" is read as "A5", and column 0 marks that no column was named.
    const auto cell = sheet::parse_ref("A" + plain);
    if (cell && sheet::on_grid(*cell)) return sheet::CellRef{0, cell->row};
  }
  return std::nullopt;
}

// Without a colon both ends are the same piece; with more than one colon, or an unreadable end,
// the token covers the whole sheet.
CellRectangle area_of(std::string_view token) {
  const std::size_t colon = token.find(':');
  const auto first = reference_end(token.substr(0, colon));
  const auto last = colon == std::string_view::npos ? first : reference_end(token.substr(colon + 1));
  if (!first || !last || (colon != std::string_view::npos && token.find(':', colon + 1) != std::string_view::npos)) {
    return kWholeSheet;
  }
  // A mixed pair such as "B2:C", or a lone "B" with no colon, is neither cells, columns nor rows
  // and falls through to the whole sheet.
  const bool cells = first->col && first->row && last->col && last->row;
  const bool columns = colon != std::string_view::npos && first->col && last->col && !first->row && !last->row;
  const bool rows = colon != std::string_view::npos && first->row && last->row && !first->col && !last->col;
  // The ends are sorted on each axis, so "D:B" covers the same columns as "B:D".
  if (columns) return {std::min(first->col, last->col), std::max(first->col, last->col), 1, kMaxRow};
  if (rows) return {1, kMaxColumn, std::min(first->row, last->row), std::max(first->row, last->row)};
  if (!cells) return kWholeSheet;
  return {std::min(first->col, last->col), std::max(first->col, last->col), std::min(first->row, last->row),
          std::max(first->row, last->row)};
}

// Bounds are inclusive: rectangles that only share an edge column or row still overlap.
bool share_a_cell(const CellRectangle& a, const CellRectangle& b) {
  return a.first_col <= b.last_col && b.first_col <= a.last_col && a.first_row <= b.last_row &&
         b.first_row <= a.last_row;
}

}  // namespace

void CfAreas::add(std::string_view sqref) {
  sheet::for_each_token(sqref, [&](std::string_view token) { rectangles_.push_back(area_of(token)); });
  // The end is recorded even when the sqref has no tokens; such an element has no rectangles and
  // overlaps nothing.
  ends_.push_back(rectangles_.size());
}

// Both numbers must be below size(); ends_ is indexed without a check.
bool CfAreas::overlap(std::uint32_t a, std::uint32_t b) const {
  for (std::size_t i = begin_of(a); i < ends_[a]; ++i) {
    for (std::size_t j = begin_of(b); j < ends_[b]; ++j) {
      if (share_a_cell(rectangles_[i], rectangles_[j])) return true;
    }
  }
  return false;
}

std::uint64_t CfAreas::last_held_bytes() const {
  if (ends_.empty()) return 0;
  // Counts only the rectangles of the last element, found from the end before it.
  const std::size_t rectangles = ends_.back() - begin_of(static_cast<std::uint32_t>(ends_.size() - 1));
  // Room for the copies in lists that grow by doubling.
  return 2 * (sizeof(std::size_t) + rectangles * sizeof(CellRectangle));
}

}  // namespace korvane
