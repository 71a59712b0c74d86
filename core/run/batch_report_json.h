// The reply of the run command: a run's report as JSON, the same for the
// page and for the developer tool's `shrink --report`, which alone takes
// paths that are not UTF-8.
#pragma once

#include <string>

#include "batch/batch_report.h"
#include "vocabulary/result.h"

namespace korvane::run {

// The compact JSON object of the reply: keys files, total_before_bytes,
// total_after_bytes, shrunk, unchanged, failed, unreadable,
// elapsed_seconds in that order; each file as path, before_bytes,
// after_bytes, savings (id and bytes, zero entries included), outcome, then
// reason (unchanged) or error and why (failed). Fails with "JSON error: path
// contains invalid UTF-8 characters" when a file's path is not UTF-8.
Result<std::string> batch_report_json(const batch::BatchReport& report);

// The same JSON for a reader that must learn of every file whatever its
// path: each ill-formed UTF-8 sequence of a path is written as one U+FFFD,
// as the developer tool's lines write it. Never fails.
std::string lossy_batch_report_json(const batch::BatchReport& report);

}  // namespace korvane::run
