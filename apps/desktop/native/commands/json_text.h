// JSON sent to the page: compact, keys in the order they were added.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace korvane::desktop {

// No white space between tokens; text that is not valid UTF-8 gets U+FFFD
// in place of the bad bytes, so writing never fails.
std::string json_text(const nlohmann::ordered_json& value);

}  // namespace korvane::desktop
