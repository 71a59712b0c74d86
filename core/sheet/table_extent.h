// The reach of a table part: its table and autoFilter ranges.
#pragma once

#include <string_view>

#include "sheet/cell_refs.h"
#include "vocabulary/result.h"

namespace korvane::sheet {

// The largest column and row that the ref of any table or autoFilter
// element reaches (range_reach rules); (0, 0) when there is none. Not all
// read when some ref holds a reference that does not read: where the table
// lies is then a guess. Fails only when the part is not readable XML:
// "table XML in {part}: ...".
Result<RangeReach> table_extent(std::string_view bytes, std::string_view part);

}  // namespace korvane::sheet
