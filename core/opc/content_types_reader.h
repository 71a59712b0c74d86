// Reading "[Content_Types].xml" into ContentTypes.
#pragma once

#include <string_view>

#include "opc/content_types.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// Parses the content-types part under the metadata budget. Part names of
// overrides must pass the member-name rules; nothing is checked against the
// archive here.
Result<ContentTypes> parse_content_types(std::string_view bytes, const Limits& limits, ProgressCallback& progress);

}  // namespace korvane::opc
