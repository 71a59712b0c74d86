// The defined-names reduction: cuts from the workbook part the defined
// names whose target was deleted (nothing but #REF! after the last '!').
// Built-in names (_xlnm.) always stay.
#pragma once

#include <string_view>

#include "xml_edit/xml_tags.h"

namespace korvane::transforms::defined_names {

using xml_edit::Tag;
using xml_edit::tags;

// Whether the raw text of an entry names a deleted range only.
bool is_dead_target(std::string_view text);

}  // namespace korvane::transforms::defined_names
