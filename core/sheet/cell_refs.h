// Cell references (B12) and the reach of reference lists such as sqref
// values and dimension refs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/text.h"
#include "support/xml/xml_event.h"

namespace korvane::sheet {

// Columns run from 1 (A) to 16,384 (XFD).
inline constexpr std::uint32_t kMaxColumn = 16'384;
// The rows of a worksheet; a range reaching it covers every row.
inline constexpr std::uint32_t kMaxRow = 1'048'576;

// A column and a row, 1-based; in an extent, the largest of each, 0 for
// nothing reached on that axis.
struct CellRef {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// Whether the reference names a cell of the worksheet: a row from 1 to
// 1,048,576 and a column from A to XFD.
constexpr bool on_grid(CellRef ref) {
  return ref.row >= 1 && ref.row <= kMaxRow && ref.col >= 1 && ref.col <= kMaxColumn;
}

// Upper-case letters then an unsigned decimal row: B12 is (2, 12). No
// dollar signs, sheet names or spaces.
std::optional<CellRef> parse_ref(std::string_view text);
// parse_ref of the text with its dollar signs removed: $B$12 is (2, 12).
std::optional<CellRef> parse_ref_without_dollars(std::string_view text);
// parse_ref of the tag's r attribute.
std::optional<CellRef> cell_position(const xml::Event& cell);
// The min and max of a col element: absent unless both are sure numbers
// (typed::read_number). Readers ignore a col without them, so it covers no
// column; one whose min passes its max covers none either.
struct ColumnSpan {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
};
std::optional<ColumnSpan> column_span(const xml::Event& col);
// 1 is A, 27 is AA, 16,384 is XFD; 0 is the empty text.
std::string column_name(std::uint32_t column);

// Calls `on_token` with every run of text between Unicode white space, in
// order; white space at either end or repeated yields no empty token.
template <class OnToken>
void for_each_token(std::string_view text, OnToken&& on_token) {
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t space = text::white_space_length(text, pos);
    if (space == 0) {
      ++pos;
      continue;
    }
    if (pos > start) on_token(text.substr(start, pos - start));
    pos += space;
    start = pos;
  }
  if (pos > start) on_token(text.substr(start));
}

// A reference inside a range as readers read it: parse_ref_without_dollars
// with column letters of either case (a merge written a1:h1 merges).
std::optional<CellRef> parse_range_ref(std::string_view text);

// The reach of white-space separated references and ranges, and whether
// every one of them read.
struct RangeReach {
  CellRef reach;
  bool all_read = true;
};
// Each token is a reference (parse_range_ref), a range of two or more
// (A1:B2; the first and last that read count), a range of whole columns
// (B:D, as B1:D1048576) or of whole rows (2:5, as A2:XFD5). A range over
// every row (or every column) widens only the other axis. A token with a
// part that reads as none of these (a sheet name, a stray colon, a lone
// column) does not read: it widens by the parts that read, if any.
RangeReach range_reach(std::string_view text);
// range_reach(text).reach.
CellRef range_extent(std::string_view text);
// The reach of every reference in the text (parse_range_ref), whole rows
// and columns included.
CellRef literal_extent(std::string_view text);

}  // namespace korvane::sheet
