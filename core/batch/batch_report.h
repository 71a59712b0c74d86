// The result of a whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_report.h"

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

}  // namespace korvane::batch
