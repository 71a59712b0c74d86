// The strict reader: the engine's only way into a workbook file.
#pragma once

#include "opc/member_data.h"
#include "opc/source_workbook.h"
#include "support/file.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane {

// Reads `file` strictly as a ZIP archive and as a workbook package: every
// record tested, every member inflated, counted, checked against its CRC-32
// and hashed, the metadata parts held, the package and workbook verified,
// all within `limits`. Reports progress (structure and reading stages) and
// fails with Error::Cancelled when told to stop. The bytes of the members
// named in `checks` go to their checks as they are read (member_data.h).
// Under Retention::PackageOnly only the parts that the checks read are held
// meanwhile, and none is returned.
Result<SourceWorkbook> open_source(const File& file, const Limits& limits, ProgressCallback& progress,
                                   const opc::MemberChecks& checks = {},
                                   opc::Retention retention = opc::Retention::All);

}  // namespace korvane
