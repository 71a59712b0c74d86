// One workbook's report as JSON, in the shape each of its readers takes:
// an entry of the run's reply, which the page reads (and the developer
// tool's `shrink --report` prints), and the developer tool's line per
// workbook. The page's third shape, the "file-step" event at a workbook's
// end, is FileStep::done (run/progress_events.h). Written without a tree
// (run/json_writer.h).
#pragma once

#include <string>

#include "engine/file_report.h"
#include "run/json_writer.h"

namespace korvane::run {

// Writes an entry of the reply's "files": path, before_bytes, after_bytes,
// savings (id and bytes, zero entries included), outcome, then reason
// (unchanged) or error and why (failed). Bytes that are not UTF-8 get
// U+FFFD; the reply refuses such a path before it writes any entry.
void write_reply_file(JsonWriter& writer, const FileReport& report);

// The developer tool's line: path, outcome, then reason (unchanged) or
// error and step_reason (failed), before_bytes, after_bytes, savings as an
// object from id to bytes (zero entries included), and `seconds`.
std::string tool_line_json(const FileReport& report, double seconds);

}  // namespace korvane::run
