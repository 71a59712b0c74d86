// The streaming passes over worksheets: the scan that gathers their facts,
// the rewrite under a sheet operation, and its verification.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"
#include "sheet/sheet_op.h"
#include "sheet/sheet_scan.h"
#include "sheet/worksheet_scan.h"
#include "styles/format_set.h"
#include "support/file.h"
#include "support/streams.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::sheet {

// Streams every worksheet of the source and gathers its facts, keyed by the
// worksheet's stored name; the conditional formats only when `formats` says
// they are held.
Result<SheetScans> scan_sheets(const File& source, const std::vector<Member>& members, const PartMap& parts,
                               const styles::FormatSet& invisible, const Limits& limits,
                               ProgressCallback& progress,
                               ConditionalFormatBlocks formats = ConditionalFormatBlocks::Held);

// Writes the worksheet read from `source` into `out` (an entry already
// started) as the operation asks: merged conditional formats replaced,
// column styles hoisted, the dimension planned, and the rows and cells that
// the decisions allow left out; every other event is copied as it was read.
// `scan`: the worksheet's facts (empty ones for a worksheet not scanned).
// What is held at once (a cell, the column definitions, a row's white
// space) is capped at limits.metadata_part_bytes. On failure `out` holds a
// partial worksheet.
Status rewrite_sheet(InputStream& source, OutputStream& out, const SheetOp& op, const SheetScan& scan,
                     std::string_view part, const Limits& limits, ProgressCallback& progress);

// Proves that `candidate` differs from `source` only by what the rewrite
// under the same operation and facts is allowed to change, replaying its
// decisions wherever the two differ. Error::Verification names the part and
// the first difference that no planned edit explains.
Status verify_sheet(InputStream& source, InputStream& candidate, const SheetOp& op, const SheetScan& scan,
                    std::string_view part, const Limits& limits, ProgressCallback& progress);


// How the verification reads the rest of a source cell that is missing
// from the candidate: `reader` stands just after the cell's start tag and
// is read up to and including the cell's end tag, noting every event; the
// result is what the cell held. Each event read is counted by `stop_check`,
// the verification's, which may stop the pass.
Result<CellContent> read_cell(xml::Reader& reader, std::string_view part, xml::StopCheck& stop_check);

}  // namespace korvane::sheet
