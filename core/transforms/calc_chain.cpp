#include "transforms/part_removal.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

// The calculation chain is only ever found under its usual name; one stored
// elsewhere stays.
Result<std::vector<Edit>> CalcChain::plan(const PlanContext& context) const {
  return remove_parts_where(context.source.members,
                            [](std::string_view lower) { return lower == "xl/calcchain.xml"; });
}

}  // namespace korvane::transforms
