// Turns a read workbook and the chosen reductions into a plan.
#pragma once

#include <array>

#include "transforms/plan_types.h"
#include "transforms/transform.h"
#include "vocabulary/result.h"

namespace korvane::transforms {

// Walks all ten reductions in id order; every planner runs (but those that
// need the worksheet scan when no sheets were scanned), and an error of any
// of them fails the plan. Only the chosen reductions' edits are kept.
Result<Plan> plan(const PlanContext& context, TransformSet chosen);

// The same walk over a given table of reductions indexed by id (the
// registry's in production; a test may put its own in).
Result<Plan> plan_with(const PlanContext& context, TransformSet chosen,
                       const std::array<const Transform*, kTransformCount>& reductions);

}  // namespace korvane::transforms
