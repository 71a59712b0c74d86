#include "sheet/sheet_passes.h"

namespace korvane {

// Worksheets are not scanned yet: the reductions that need their facts are
// skipped by planning, so no plan holds a worksheet operation.
Result<SheetScans> scan_sheets(const File&, const std::vector<Member>&, const PartMap&,
                               const std::set<std::uint32_t>&, const Limits&, ProgressCallback&) {
  return SheetScans{};
}

Status rewrite_sheet(InputStream&, OutputStream&, const SheetOp&, const SheetScan&, std::string_view part,
                     ProgressCallback&) {
  return Error::invalid_package("worksheet rewrite is not available: " + std::string(part));
}

Status verify_sheet(InputStream&, InputStream&, const SheetOp&, const SheetScan&, std::string_view part,
                    ProgressCallback&) {
  return Error::verification("worksheet rewrite is not available: " + std::string(part));
}

}  // namespace korvane
