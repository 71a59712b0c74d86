#include "transforms/reductions.h"

namespace korvane::transforms {

// Not planned yet: find nothing of their kind.
Result<std::vector<Edit>> UsedRange::plan(const PlanContext&) const { return std::vector<Edit>{}; }
Result<std::vector<Edit>> UsedRangeAggressive::plan(const PlanContext&) const { return std::vector<Edit>{}; }

}  // namespace korvane::transforms
