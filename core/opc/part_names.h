// Part names inside a package: where an internal relationship points, and
// which part a relationships part describes.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/result.h"

namespace korvane::opc {

// Resolves an internal relationship target against its source part (empty
// for the package itself) and returns the part name lower-cased in ASCII,
// without a leading "/". Fragments, queries, schemes and percent-escapes are
// refused rather than interpreted.
Result<std::string> resolve(std::string_view source, std::string_view target);

// The source part of a relationships part: "xl/_rels/workbook.xml.rels" gives
// "xl/workbook.xml", "_rels/.rels" gives "" (the package). Case-sensitive.
Result<std::string> source_for_rels(std::string_view rels_name);

// The relationships part of a part, the inverse of source_for_rels:
// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", "x" gives
// "_rels/x.rels". The name is kept as given, case included.
std::string relationships_part_of(std::string_view part_name);

}  // namespace korvane::opc
