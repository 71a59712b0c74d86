// The conditional-formats reduction: folds conditionalFormatting elements
// that each hold one identical rule (copy and paste leaves one per pasted
// range) into one element over all their ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/sheet_scan.h"
#include "transforms/plan_types.h"

namespace korvane::transforms::conditional_formats {

// Block numbers that fold into one element each: the scan's groups (in
// body order, numbers ascending) of two or more whose priorities no other
// rule of the worksheet comes between or ties with, and none of whose
// members would move ahead of a block outside the group that shares a cell
// with it (readers apply elements in document order). None on a worksheet
// with a rule whose priority cannot be read.
std::vector<std::vector<std::uint32_t>> merge_groups(const SheetScan& scan);

// The worksheet's merge: every block of every group dropped, the group's
// merged element in place of its first block, and the (rule body, sqref)
// pairs the verification checks the dropped blocks against. Nothing when
// no group merges. Never fails.
std::optional<CfMergePlan> merge_sheet(const SheetScan& scan);

// One Sheet edit carrying the merge of each worksheet that has one, in
// part-name order.
std::vector<Edit> sheet_edits(const SheetScans& sheets);

}  // namespace korvane::transforms::conditional_formats
