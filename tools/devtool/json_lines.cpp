#include "json_lines.h"

#include <iostream>

namespace korvane::devtool {

bool print_json_line(std::string_view json) {
  std::cout << json << '\n' << std::flush;
  if (std::cout) return true;
  std::cout.clear();  // so that a later line is tried again
  return false;
}

}  // namespace korvane::devtool
