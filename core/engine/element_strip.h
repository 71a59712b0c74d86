// The streamed strip of one XML part into the candidate, and its proof.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/progress.h"
#include "support/streams.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::engine {

// Writes the part read from `source` into `out` without every element whose
// local name is `element` (with all its content). Returns how many
// outermost elements were removed. One XML event longer than
// `limits.metadata_part_bytes` fails with a resource limit.
Result<std::uint64_t> strip_elements(InputStream& source, OutputStream& out, std::string_view element,
                                     std::string_view part, const Limits& limits, ProgressCallback& progress);

// Proves that the stripped part differs from the source only by the removed
// elements (and white space joined around them).
Status verify_stripped(InputStream& source, InputStream& candidate, std::string_view element,
                       std::string_view part, const Limits& limits, ProgressCallback& progress);

}  // namespace korvane::engine
