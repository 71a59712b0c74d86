// Which rows and cells a worksheet rewrite may leave out, which style a
// column carries afterwards and what its dimension says. The rewrite and its
// verification ask the same questions with the same inputs, so the
// verification replays exactly the rewrite's decisions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "sheet/cell_tag.h"
#include "sheet/sheet_op.h"
#include "sheet/sheet_scan.h"
#include "support/xml/xml_event.h"

namespace korvane::sheet {

// A column's style after the rewrite.
struct ColumnStyle {
  bool found = false;
  std::uint32_t style = 0;  // meaningful only when found
};

// Whether a row element (its start or self-closing tag) may be left out: it
// lies past op.last_row and carries no settings, on a worksheet that does
// not hide the rows it leaves out (scan.rows_hidden_by_default). Permission only: the
// rewrite still keeps a row that holds something that must stay. Never when
// some cell or row of the worksheet has no usable reference, since dropping
// anything there moves what follows.
bool row_may_go(const SheetOp& op, const SheetScan& scan, const xml::Event& row);
// The same answer from what read_row_tag read of the row tag, for a pass
// that has read it already.
bool row_may_go(const SheetOp& op, const SheetScan& scan, const RowTag& row);

// Where a c element stands: its position and what its row gives it.
struct CellPlace {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  bool row_styled = false;      // the enclosing row carries a style
  std::uint32_t row_style = 0;  // that style; meaningful only when row_styled
};

// What a c element is, as far as it was read.
struct CellFacts {
  std::uint32_t style = 0;   // its s as style_attr reads it
  bool has_end_tag = false;  // it is not self-closing
  CellContent content;       // what was read of it so far
};

// Whether a c element may be left out under the operation, given the
// worksheet's facts. Content only ever turns a yes into a no, except
// through the empty-string rule, which answers for cells with children
// when op.drop_empty_strings. A cell of a format that centres text across
// cells (op.roles) never goes; on a protected sheet, nor does one that its
// format protects otherwise than what it inherits would.
bool cell_may_go(const SheetOp& op, const SheetScan& scan, const CellPlace& place, const CellFacts& cell);

// The hoisted style of the column, else the style that the worksheet's own
// col elements give it.
ColumnStyle column_style(const std::map<std::uint32_t, std::uint32_t>& hoisted_styles, const SheetScan& scan,
                         std::uint32_t column);

// The (last column, last row) that the rewritten dimension element gets:
// op.dimension widened to every cell that the rewrite may keep, as far as
// the scan tells. Absent when the dimension stays as it is: nothing was
// planned, or some cell or row has no usable reference.
std::optional<Dimension> dimension_to_write(const SheetOp& op, const SheetScan& scan);

// Whether a start or empty tag, with `depth_after` elements open after it,
// stands directly inside the worksheet element, where readers look for the
// worksheet's own dimension, column definitions and sheetData. Readers take
// no other; one nested elsewhere (in an extension list, say) is foreign
// content and passes unchanged.
bool is_worksheet_child(const xml::Event& tag, std::size_t depth_after);

// Whether such a tag is the worksheet's own dimension.
bool is_worksheet_dimension(const xml::Event& tag, std::size_t depth_after);

// The existing dimension tag (kind kept) with every attribute but ref
// copied as written and ref last, "A1:{column letters}{row}"; 0 on an axis
// is written as 1.
xml::OwnedEvent planned_dimension(const xml::Event& dimension, std::uint32_t last_col, std::uint32_t last_row);

}  // namespace korvane::sheet
