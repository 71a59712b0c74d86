// Whether an edited relationships part still holds any relationship.
#pragma once

#include <string_view>

namespace korvane::xml_edit {

// True when "Relationship" follows "<" or ":" and is followed by white
// space, "/" or ">". A textual test: it does not parse the XML.
bool has_relationship(std::string_view text);

}  // namespace korvane::xml_edit
