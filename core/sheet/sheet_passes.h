// The streaming passes over worksheets: the scan that gathers their facts,
// the rewrite under a sheet operation, and its verification.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"
#include "progress_callback.h"
#include "resource_limits.h"
#include "result.h"
#include "sheet/sheet_op.h"
#include "sheet/sheet_scan.h"
#include "support/file.h"
#include "support/streams.h"

namespace korvane {

// Streams every worksheet of the source and gathers its facts, keyed by the
// worksheet's stored name.
Result<SheetScans> scan_sheets(const File& source, const std::vector<Member>& members, const PartMap& parts,
                               const std::set<std::uint32_t>& invisible, const Limits& limits,
                               ProgressCallback& progress);

// Writes the worksheet read from `source` into `out` (an entry already
// started) as the operation asks.
Status rewrite_sheet(InputStream& source, OutputStream& out, const SheetOp& op, const SheetScan& scan,
                     std::string_view part, ProgressCallback& progress);

// Proves that `candidate` is exactly what the operation makes of `source`.
Status verify_sheet(InputStream& source, InputStream& candidate, const SheetOp& op, const SheetScan& scan,
                    std::string_view part, ProgressCallback& progress);

}  // namespace korvane
