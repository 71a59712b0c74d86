// The interface of one reduction. Implementations hold no state: every
// operation is a pure function of its arguments.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "transforms/plan_types.h"
#include "transforms/transform_id.h"
#include "vocabulary/result.h"

namespace korvane {

class Transform {
 public:
  virtual ~Transform() = default;

  virtual TransformId id() const = 0;
  virtual Safety safety() const = 0;
  // One sentence, shown verbatim by the page.
  virtual std::string_view describe() const = 0;
  // Whether the planner reads PlanContext::sheets.
  virtual bool needs_sheet_scan() const { return false; }
  // The edits this reduction would make, in its own order; empty when there
  // is nothing of its kind.
  virtual Result<std::vector<Edit>> plan(const PlanContext& context) const = 0;
  // Bytes the reduction's rewrites should save, not counting removed parts.
  virtual std::uint64_t estimated_rewrite_savings(const PlanContext& context,
                                                  const std::vector<Edit>& edits) const {
    (void)context, (void)edits;
    return 0;
  }
};

}  // namespace korvane
