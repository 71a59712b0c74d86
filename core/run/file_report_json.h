// One workbook's report as JSON, in the shape each of its readers takes:
// an entry of the run's reply, which the page reads (and the developer
// tool's `shrink --report` prints), and the developer tool's line per
// workbook. The page's third shape, the "file-step" event at a workbook's
// end, is FileStep::done (run/progress_events.h).
#pragma once

#include <nlohmann/json.hpp>

#include "engine/file_report.h"

namespace korvane::run {

// An entry of the reply's "files": path, before_bytes, after_bytes,
// savings (id and bytes, zero entries included), outcome, then reason
// (unchanged) or error and why (failed). The reason and the error get
// U+FFFD for bytes that are not UTF-8; the path is taken as it is, so the
// reply checks it first.
nlohmann::ordered_json reply_file_json(const FileReport& report);

// The developer tool's line: path, outcome, then reason (unchanged) or
// error and step_reason (failed), before_bytes, after_bytes, savings as an
// object from id to bytes (zero entries included), and `seconds`.
nlohmann::ordered_json tool_line_json(const FileReport& report, double seconds);

}  // namespace korvane::run
