/*
 * Wraps nlohmann's dump: indent -1 gives one line, and ensure_ascii false keeps UTF-8 bytes
 * unescaped.
 */
#include "commands/json_text.h"

namespace korvane::desktop {

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvane::desktop
