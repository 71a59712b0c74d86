// One workbook's report as a run ends it, for the tests of the shapes that
// carry reports to their readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_report.h"

namespace korvane::testing {

inline FileReport shrunk_report(const std::filesystem::path& path, std::uint64_t before, std::uint64_t after,
                                std::vector<MeasuredSaving> savings) {
  FileReport report;
  report.path = path.native();
  report.before_bytes = before;
  report.after_bytes = after;
  report.savings = std::move(savings);
  return report;
}

inline FileReport unchanged_report(const std::filesystem::path& path, std::uint64_t size, std::string reason) {
  FileReport report;
  report.path = path.native();
  report.before_bytes = report.after_bytes = size;
  report.outcome = Outcome::unchanged(std::move(reason));
  return report;
}

}  // namespace korvane::testing
