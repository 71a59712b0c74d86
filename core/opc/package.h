// The package model of a workbook archive: declared content types, checked
// relationships and the main workbook part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "opc/content_types.h"
#include "opc/relationships.h"
#include "opc/source_workbook.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

struct Package {
  std::string workbook_part;  // lower-cased, no leading "/"
  ContentTypes content_types;
  std::uint64_t external_relationships = 0;  // over all relationships parts
  RelationshipsById workbook_relationships;
};

// Builds the package model. `names` maps every member's lower-cased name to
// its stored name; `parts` holds the retained parts by lower-cased name and
// always includes "[content_types].xml" and every ".rels" part present.
Result<Package> package(const NameMap& names, const PartMap& parts, const Limits& limits,
                        ProgressCallback& progress);

}  // namespace korvane::opc
