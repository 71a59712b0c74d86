// What the content-less cells of a workbook's formats do besides drawing,
// for the reductions that drop such cells.
#pragma once

#include "opc/source_workbook.h"
#include "sheet/sheet_op.h"

namespace korvane::transforms {

// The roles read from the held styles part ("xl/styles.xml"): formats that
// centre text across cells, formats that readers protect otherwise than a
// plain cell, and whether format 0 shows as a position that nothing styles.
// None without a styles part, where format 0 is that plain look.
CellRoles cell_roles(const PartMap& parts);

}  // namespace korvane::transforms
