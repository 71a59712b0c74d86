// What the reductions plan with: the context every planner receives, its
// estimate and the plan made of edits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "opc/source_workbook.h"
#include "sheet/sheet_scan.h"
#include "styles/format_set.h"
#include "transforms/transform_id.h"
#include "vocabulary/memory_budget.h"
#include "vocabulary/resource_limits.h"
#include "xml_edit/edit.h"

namespace korvane {

// What every planner receives; borrowed and read-only during planning.
struct PlanContext {
  const SourceWorkbook& source;
  const PartMap& parts;  // held parts by lower-cased name
  const Limits& limits;
  const SheetScans& sheets;  // empty when the worksheets were not scanned
  const styles::FormatSet& invisible;  // cell formats that render nothing
  // What the workbook holds in memory: planners reserve their working lists
  // and new bytes from it. Nothing is counted without one.
  MemoryBudget* memory = nullptr;
};

struct Estimate {
  std::optional<std::string> note;
  std::uint64_t bytes = 0;
  std::uint64_t parts = 0;
  Safety safety = Safety::Lossless;
  TransformId id = TransformId::CalcChain;
};

struct Plan {
  std::vector<Edit> edits;  // the chosen reductions' edits, in id order
  std::vector<Estimate> estimates;  // exactly ten, in id order
  std::map<std::string, TransformSet> touched;  // part name to the chosen reductions naming it
};

}  // namespace korvane
