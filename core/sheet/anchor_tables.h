// Folding a worksheet's tables into the area that its scan must keep.
#pragma once

#include <string_view>

#include "opc/relationships.h"
#include "opc/source_workbook.h"
#include "sheet/sheet_scan.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::sheet {

// Widens scan.anchored_extent by every table that the worksheet's
// relationships part names and that is held in `parts`; clears
// scan.tables_unresolved only when there was at least one table and every
// one was found. A relationships part that is not held leaves the scan as
// it is. Fails with the relationships parser's or the table reader's error.
Status anchor_tables(std::string_view sheet_part, SheetScan& scan, const PartMap& parts,
                     const opc::NameMap& member_names, const Limits& limits, ProgressCallback& progress);

}  // namespace korvane::sheet
