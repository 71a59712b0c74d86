// Output of the developer tool: one JSON object per line on stdout, so
// that scripts can read the results of many files as a stream.
#pragma once

#include <string_view>

namespace korvane::devtool {

// Writes the JSON text `json` and ends the line, at once. False when it
// could not be written (a full disk, a closed pipe): the caller's result
// is then lost, which fails its run.
bool print_json_line(std::string_view json);

}  // namespace korvane::devtool
