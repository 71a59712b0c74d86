// The scan of one worksheet: a single streamed pass over its XML events.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>

#include "sheet/scan_budget.h"
#include "sheet/sheet_scan.h"
#include "styles/format_set.h"
#include "support/streams.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::sheet {

// A worksheet may take this many times Limits::metadata_xml_events events.
inline constexpr std::uint64_t kWorksheetEventFactor = 4'000;

// Whether the scan keeps the conditional formats (SheetScan.cf_groups and
// cf_priorities): only a reduction that merges them reads them, and a
// worksheet of very many must not fail a run that does not.
enum class ConditionalFormatBlocks { Held, Ignored };

// Reads the worksheet `part` from `stream` and gathers its facts; tables are
// only flagged here (sheet::anchor_tables resolves them). `invisible`: the
// cell formats that draw nothing. What the scan holds is counted in
// `budget`, which spans the workbook's worksheets; an XML event longer than
// limits.metadata_part_bytes fails with Error::ResourceLimit "XML event size
// in {part}". The conditional formats are the worksheet element's own
// conditionalFormatting children, numbered in document order; only those
// that may join a merge are held.
Result<SheetScan> scan_worksheet(InputStream& stream, std::string_view part,
                                 const styles::FormatSet& invisible, const Limits& limits,
                                 ScanBudget& budget, ProgressCallback& progress,
                                 ConditionalFormatBlocks formats = ConditionalFormatBlocks::Held);

}  // namespace korvane::sheet
