// Shared by the reductions that remove whole parts.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"
#include "transforms/plan_types.h"

namespace korvane::transforms {

// For every non-directory member whose ASCII-lower-cased name `selects`,
// the three edits that take a part out of the package: the part, its
// content-type override and the relationships to it.
std::vector<Edit> remove_parts_where(const std::vector<Member>& members,
                                     const std::function<bool(std::string_view lower_name)>& selects);

}  // namespace korvane::transforms
