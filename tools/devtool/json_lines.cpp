#include "json_lines.h"

#include <iostream>

namespace korvane::devtool {

void print_json_line(const nlohmann::ordered_json& object) {
  std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n'
            << std::flush;
}

}  // namespace korvane::devtool
