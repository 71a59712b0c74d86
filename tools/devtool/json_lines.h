// Output of the developer tool: one JSON object per line on stdout, so
// that scripts can read the results of many files as a stream.
#pragma once

#include <nlohmann/json.hpp>

namespace korvane::devtool {

// Writes `object` compactly, keys in insertion order, and ends the line.
// Text that is not valid UTF-8 (a file name, say) is written with U+FFFD in
// place of the bad bytes.
void print_json_line(const nlohmann::ordered_json& object);

}  // namespace korvane::devtool
