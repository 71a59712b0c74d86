/*
 * Counts the bytes and entries that a workbook's worksheet scan holds, and reports a resource
 * limit once a count passes its cap. The per-worksheet byte count restarts with start_worksheet,
 * while the workbook total carries on across worksheets.
 */
#include "sheet/scan_budget.h"

#include <algorithm>

#include "support/saturating.h"

namespace korvane::sheet {
namespace {

// Adds without wrapping; true when the sum passes a cap other than 0.
bool add_past(std::uint64_t& total, std::uint64_t amount, std::uint64_t cap) {
  total = saturating_add(total, amount);
  return cap != 0 && total > cap;
}

}  // namespace

// A total_metadata_bytes of 4 MiB caps held bytes at 4 MiB; one of 64 MiB caps them at 16 MiB.
ScanBudget::ScanBudget(const Limits& limits, std::uint64_t max_entries)
    : max_total_bytes_(limits.total_metadata_bytes == 0 ? kMaxScanHeldBytes
                                                          : std::min(limits.total_metadata_bytes, kMaxScanHeldBytes)),
      max_entries_(max_entries) {}

void ScanBudget::start_worksheet() { worksheet_bytes_ = 0; }

Status ScanBudget::hold_bytes(std::uint64_t bytes) {
  // The worksheet count has no cap of its own; only the workbook total decides.
  add_past(worksheet_bytes_, bytes, 0);
  // A failing hold still leaves the bytes counted, so the total stays above the cap.
  if (add_past(total_bytes_, bytes, max_total_bytes_)) {
    return Error::resource_limit("conditional-format bytes held by the worksheet scan");
  }
  return {};
}

void ScanBudget::release_bytes(std::uint64_t bytes) {
  // Each count drops by at most what it holds, so releasing more than was held leaves 0 rather
  // than wrapping.
  worksheet_bytes_ -= std::min(worksheet_bytes_, bytes);
  total_bytes_ -= std::min(total_bytes_, bytes);
}

Status ScanBudget::hold_entries(std::uint64_t count) {
  // A max_entries of 0 leaves entries uncapped, since add_past ignores a cap of 0.
  if (add_past(entries_, count, max_entries_)) {
    return Error::resource_limit("worksheet scan entries (styles, shared strings, columns)");
  }
  return {};
}

}  // namespace korvane::sheet
