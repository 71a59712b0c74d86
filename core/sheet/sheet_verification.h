// The pieces of the worksheet verification that stand on their own: the
// rest of one source cell, and the verification's error.
#pragma once

#include <cstdint>
#include <string_view>

#include "progress_callback.h"
#include "sheet/sheet_scan.h"
#include "result.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {

// Reads `reader` (just after a c start tag) up to and including the end tag
// of the cell, noting every event, and returns what the cell held. Each
// event read adds one to `count`; on every 4096th the progress callback
// hears of the verifying stage and may stop the pass.
Result<CellContent> read_cell(xml::Reader& reader, std::string_view part, std::uint64_t& count,
                              ProgressCallback& progress);

// Error::Verification "{part}: {message}".
Error verification_failed(std::string_view part, std::string_view message);

}  // namespace korvane::sheet
