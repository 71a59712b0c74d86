/*
 * Keeps one stateless const instance per reduction and an array of pointers ordered by id code.
 * transform_for, catalog and needs_sheet_scan all look reductions up through that array, so its
 * order must match the TransformId codes.
 */
#include "transforms/registry.h"

#include <array>

#include "transforms/reductions.h"

namespace korvane {
namespace transforms {

namespace {
const CalcChain kCalcChain;
const ConditionalFormats kConditionalFormats;
const UsedRange kUsedRange;
const Shapes kShapes;
const DefinedNames kDefinedNames;
const EmptyStrings kEmptyStrings;
const ExternalLinks kExternalLinks;
const UsedRangeAggressive kUsedRangeAggressive;
const PivotCacheRecords kPivotCacheRecords;
const DataModel kDataModel;

// Indexed by TransformId.
const std::array<const Transform*, kTransformCount> kRegistry = {
    &kCalcChain, &kConditionalFormats, &kUsedRange,           &kShapes,             &kDefinedNames,
    &kEmptyStrings, &kExternalLinks,   &kUsedRangeAggressive, &kPivotCacheRecords, &kDataModel,
};
}  // namespace

// Indexes directly by id.code, so this relies on every code being below kTransformCount.
const Transform& transform_for(TransformId id) { return *kRegistry[id.code]; }

std::vector<CatalogEntry> catalog() {
  std::vector<CatalogEntry> rows;
  rows.reserve(kTransformCount);
  for (TransformId id : kAllTransformIds) {
    const Transform& transform = transform_for(id);
    // The key comes from the id and the rest from the implementation; default_on is true for every
    // row.
    rows.push_back({id.key(), transform.describe(), id, transform.safety(), true});
  }
  return rows;
}

bool needs_sheet_scan(TransformSet chosen) {
  // Stops at the first chosen reduction that needs the scan; an empty set gives false.
  for (TransformId id : chosen) {
    if (transform_for(id).needs_sheet_scan()) return true;
  }
  return false;
}

}  // namespace transforms

}  // namespace korvane
