// The defined-names reduction: cuts from the workbook part the defined
// names whose target was deleted (nothing but #REF! after the last '!').
// Built-in names (_xlnm.) always stay.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vocabulary/result.h"
#include "xml_edit/xml_tags.h"

namespace korvane::transforms::defined_names {

using xml_edit::Tag;
using xml_edit::tags;

// The index of the end tag that closes the start tag at `start`, looking at
// tags before `limit` only; fails with "unterminated element in the
// workbook part".
Result<std::size_t> matching_end(const std::vector<Tag>& tags, std::size_t start, std::size_t limit);

// Whether the raw text of an entry names a deleted range only.
bool is_dead_target(std::string_view text);

}  // namespace korvane::transforms::defined_names
