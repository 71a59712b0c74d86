// The result of a whole run, and its reply JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_report.h"
#include "result.h"

namespace korvane::batch {

struct BatchReport {
  // One per workbook of the run, most bytes saved first; files that saved
  // the same stay in path order.
  std::vector<FileReport> files;
  std::uint64_t total_before_bytes = 0;
  std::uint64_t total_after_bytes = 0;
  std::uint64_t shrunk = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t failed = 0;
  // The refused inputs of the expansion, then one line per workbook whose
  // output name an earlier one already writes.
  std::vector<std::string> unreadable;
  double elapsed_seconds = 0;
};

// The compact JSON object of the reply: keys files, total_before_bytes,
// total_after_bytes, shrunk, unchanged, failed, unreadable,
// elapsed_seconds in that order; each file as path, before_bytes,
// after_bytes, savings (id and bytes, zero entries included), outcome, then
// reason (unchanged) or error and why (failed). Fails with "JSON error: path
// contains invalid UTF-8 characters" when a file's path is not UTF-8.
Result<std::string> batch_report_json(const BatchReport& report);

}  // namespace korvane::batch
