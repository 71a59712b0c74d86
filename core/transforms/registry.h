// The fixed registry of the ten reductions and the catalogue the page shows.
#pragma once

#include <string_view>
#include <vector>

#include "transforms/transform.h"

namespace korvane {

struct CatalogEntry {
  std::string_view slug;      // the reduction's key
  std::string_view describe;  // its one-sentence description
  TransformId id;
  Safety safety;
  bool default_on;
};

namespace transforms {

// The implementation of an id.
const Transform& transform_for(TransformId id);

// Ten fresh rows, one per reduction in id order.
std::vector<CatalogEntry> catalog();

// Whether any chosen reduction needs the worksheet scan.
bool needs_sheet_scan(TransformSet chosen);

}  // namespace transforms

}  // namespace korvane
