// The width that a column definition written anew carries.
#pragma once

#include <string>

#include "sheet/sheet_scan.h"

namespace korvane::sheet {

// Digits of the usual default font (11 pt Calibri) are 7 px wide. The
// workbook's own default font is not measured: this is the width its
// readers assume for it when they have nothing better.
inline constexpr std::uint32_t kDefaultDigitWidthPx = 7;

// The width, as written in a col element's width attribute, of a column
// that has no width of its own: the worksheet's defaultColWidth when it is
// a positive number (after the white space before it, which every reader
// skips), else the default width that its baseColWidth (8 when missing or
// not a sure number below 256) gives. A col written without a width
// shows at zero width in widely used readers, hiding its cells.
//
// The default width in pixels is baseColWidth digits plus 5 px of margins
// and gridline, rounded up to a multiple of 8 px as spreadsheet programs
// lay it out; as a width it is those pixels in digit widths, truncated to
// 1/256. baseColWidth 8 gives 64 px, written "9.140625" (shown to users as
// 8.43 characters, the width without the margins).
std::string new_col_width(const SheetScan& scan);

// Whether every reader takes the worksheet's default column width as
// new_col_width does: its defaultColWidth and baseColWidth are missing or
// read. Where not, a col written anew would show at another width than the
// column had for some reader, and no style is hoisted onto a column.
bool default_width_is_sure(const SheetScan& scan);

}  // namespace korvane::sheet
