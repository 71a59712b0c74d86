/*
 * Resolves a part's content type without regard to letter case: an exact override wins, otherwise
 * the default for its extension applies.
 */
#include "opc/content_types.h"

#include "support/text.h"

namespace korvane::opc {

std::optional<std::string_view> ContentTypes::get(std::string_view part_name) const {
  const std::string key = text::ascii_lowercase(part_name);
  if (auto found = overrides.find(key); found != overrides.end()) return found->second;
  const std::size_t dot = key.rfind('.');
  // With no dot, the whole lowered name is treated as the extension. A trailing dot gives an empty
  // extension.
  const std::string extension = dot == std::string::npos ? key : key.substr(dot + 1);
  if (auto found = defaults.find(extension); found != defaults.end()) return found->second;
  return std::nullopt;
}

}  // namespace korvane::opc
