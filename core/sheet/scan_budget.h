// What the worksheet scan holds for one workbook, counted against caps so
// that no worksheet, however it is written, makes the scan grow unbounded.
#pragma once

#include <cstdint>
#include <string_view>

#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::sheet {

// What the scan of one workbook may hold, so that a workbook, whatever its
// worksheets, stays well within 128 MiB of memory at its peak: the batch
// shrinks one workbook per core, eight of them in 1 GiB.
//
// Entries of the scan's sets and maps (styles, runs of shared-string
// indexes, column tallies and their styles, column style ranges). Each is a
// tree node of about 64 bytes with its allocation, so the cap keeps them
// near 46 MiB: 16,384 columns with 44 blank styles each, or 750,000 runs
// of scattered shared-string indexes.
inline constexpr std::uint64_t kMaxScanEntries = 750'000;
// Bytes held for conditional formats, their rules and rule priorities, as
// counted (the copies with their bookkeeping): at most this, and at most
// limits.total_metadata_bytes.
inline constexpr std::uint64_t kMaxScanHeldBytes = 16 * 1024 * 1024;

class ScanBudget {
 public:
  // Held bytes (conditional formats, their rules, rule priorities) are
  // capped for the workbook's worksheets together at kMaxScanHeldBytes or
  // limits.total_metadata_bytes, whichever is smaller (a limit of 0 leaves
  // kMaxScanHeldBytes). A single worksheet may use it all: a worksheet of
  // many thousand fragmented conditional formats is what the
  // conditional-formats reduction is for.
  explicit ScanBudget(const Limits& limits, std::uint64_t max_entries = kMaxScanEntries);

  // Starts the count of a new worksheet's held bytes.
  void start_worksheet();
  // Counts `bytes` more held. Past the cap: Error::ResourceLimit
  // "conditional-format bytes held by the worksheet scan".
  Status hold_bytes(std::uint64_t bytes);
  // Takes back `bytes` counted earlier and no longer held.
  void release_bytes(std::uint64_t bytes);
  // Counts `count` more entries. Past the cap: Error::ResourceLimit
  // "worksheet scan entries (styles, shared strings, columns)".
  Status hold_entries(std::uint64_t count);

  std::uint64_t worksheet_bytes() const { return worksheet_bytes_; }
  std::uint64_t total_bytes() const { return total_bytes_; }
  std::uint64_t entries() const { return entries_; }

 private:
  std::uint64_t max_total_bytes_;
  std::uint64_t max_entries_;
  std::uint64_t worksheet_bytes_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t entries_ = 0;
};

}  // namespace korvane::sheet
