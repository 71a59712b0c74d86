#include "transforms/part_removal.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

// Every part below the data model folder, at any depth.
Result<std::vector<Edit>> DataModel::plan(const PlanContext& context) const {
  return remove_parts_where(context.source.members,
                            [](std::string_view lower) { return lower.starts_with("xl/model/"); });
}

}  // namespace korvane::transforms
