// The saving expected from rewriting parts with new bytes: the bytes cut
// from each part, scaled by that part's compression ratio.
#pragma once

#include <cstdint>
#include <vector>

#include "transforms/plan_types.h"

namespace korvane::transforms {

// Over the Replace edits only: (size - new size, never below 0) x compressed
// size / max(size, 1) of the member each names (byte for byte), summed.
std::uint64_t replaced_parts_savings(const PlanContext& context, const std::vector<Edit>& edits);

}  // namespace korvane::transforms
