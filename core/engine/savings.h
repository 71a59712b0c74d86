// How many bytes each chosen reduction took out of a workbook, measured on
// the written copy.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/file_report.h"
#include "opc/source_workbook.h"
#include "transforms/transform_id.h"

namespace korvane::engine {

// For every touched part that became smaller, shares the fall of its
// compressed size among the reductions that touched it (the lowest id also
// takes the remainder). Ordered by id.
std::vector<MeasuredSaving> measure_savings(const SourceWorkbook& source, const SourceWorkbook& candidate,
                                            const std::map<std::string, TransformSet>& touched);

}  // namespace korvane::engine
