// Shared by the reductions that remove whole parts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"
#include "transforms/plan_types.h"

namespace korvane::transforms {

// Appends the three edits that take `part` out of the package: the part,
// its content-type override and the relationships to it.
void append_part_removal(std::vector<Edit>& edits, const std::string& part);

// For every non-directory member whose ASCII-lower-cased name `selects`,
// the edits of append_part_removal.
std::vector<Edit> remove_parts_where(const std::vector<Member>& members,
                                     const std::function<bool(std::string_view lower_name)>& selects);

}  // namespace korvane::transforms
