#include "json_lines.h"

#include <iostream>

#include "run/compact_json.h"

namespace korvane::devtool {

void print_json_line(const nlohmann::ordered_json& object) {
  std::cout << run::compact_json(object) << '\n' << std::flush;
}

}  // namespace korvane::devtool
