// Workbook identity: the workbook part must be a Transitional SpreadsheetML
// workbook whose sheet entries point, one each, at sheet parts of the
// matching content type.
#pragma once

#include <string_view>

#include "opc/package.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// Decides whether the workbook part is a Transitional spreadsheet workbook
// with sound sheet entries, and that every relationship id it names
// exists. `workbook_bytes` is the decompressed workbook part.
Status check_workbook(const Package& package, std::string_view workbook_bytes, const Limits& limits,
                      ProgressCallback& progress);

}  // namespace korvane::opc
