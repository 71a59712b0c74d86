#include "transforms/reductions.h"

namespace korvane::transforms {

// Not planned yet: finds nothing of its kind.
Result<std::vector<Edit>> PivotCacheRecords::plan(const PlanContext&) const { return std::vector<Edit>{}; }

}  // namespace korvane::transforms
