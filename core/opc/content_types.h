// The declared content types of a package ("[Content_Types].xml").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::opc {

struct ContentTypes {
  // Default elements: ASCII-lower-cased Extension -> ContentType.
  std::map<std::string, std::string> defaults;
  // Override elements: PartName without its leading "/", ASCII-lower-cased
  // -> ContentType.
  std::map<std::string, std::string> overrides;

  // The content type of a part (any letter case, no leading "/"): its
  // override, else the default for the text after its last "." (the whole
  // name when it has none). The view points into this object.
  std::optional<std::string_view> get(std::string_view part_name) const;
};

}  // namespace korvane::opc
