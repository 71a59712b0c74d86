// The smallest workbook that the engine takes: one worksheet, its workbook
// part, their relationships and content types, and a styles part when one
// is given. For tests that shrink a worksheet of their own.
#pragma once

#include <string>

#include "testing/raw_zip.h"

namespace korvane::testing {

// The SpreadsheetML main namespace, for the tests' worksheets.
inline constexpr const char* kSpreadsheetMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// `sheet` (the whole worksheet part, as bytes) is the first member, so that
// it is rewritten before any member is copied. Every member is stored, so
// that the worksheet's bytes can be found in the file and a copy is smaller
// whatever its reductions leave. With `styles` empty the workbook has no
// styles part.
RawZip one_sheet_workbook(const std::string& sheet, const std::string& styles = {});

}  // namespace korvane::testing
