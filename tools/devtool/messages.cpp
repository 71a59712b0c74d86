/*
 * Builds each stderr line in one string, escaping every piece, so that one write sends it whole;
 * if building it throws, the pieces are written one by one instead.
 */
#include "messages.h"

#include <iostream>
#include <string>

#include "support/visible_text.h"

namespace korvane::devtool {

void tell(std::initializer_list<std::string_view> pieces) noexcept {
  try {
    std::string line;
    for (const std::string_view piece : pieces) line += text::visible_text(piece);
    line += '\n';
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    return;
  } catch (const std::exception&) {  // memory ran out
  }
  // Reached only after building the line threw: the pieces go out one at a time instead of as one
  // write.
  for (const std::string_view piece : pieces) text::write_visible_text(std::cerr, piece);
  std::cerr.put('\n');
}

}  // namespace korvane::devtool
