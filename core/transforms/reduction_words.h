// The words with which a run names its reductions.
#pragma once

#include <string>
#include <vector>

#include "transforms/transform_id.h"
#include "vocabulary/result.h"

namespace korvane::transforms {

// Applies the words in order: "all", "lossless" and "none" replace the set,
// a reduction's key adds that reduction, any other word fails with
// "Unknown reduction: {}". Matched case-sensitively.
Result<TransformSet> parse_reduction_words(const std::vector<std::string>& words);

}  // namespace korvane::transforms
