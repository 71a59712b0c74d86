/*
 * Both worksheet passes here fail at once, reading neither stream: the rewrite returns an
 * invalid-package error and the verification a verification error, each naming the part.
 */
#include "sheet/sheet_passes.h"

namespace korvane {

Status rewrite_sheet(InputStream&, OutputStream&, const SheetOp&, const SheetScan&, std::string_view part,
                     ProgressCallback&) {
  return Error::invalid_package("worksheet rewrite is not available: " + std::string(part));
}

Status verify_sheet(InputStream&, InputStream&, const SheetOp&, const SheetScan&, std::string_view part,
                    ProgressCallback&) {
  return Error::verification("worksheet rewrite is not available: " + std::string(part));
}

}  // namespace korvane
